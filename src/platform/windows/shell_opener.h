#pragma once
// Hands web addresses and mail links to the user's own programs through the
// Windows shell. Which addresses may be opened is decided by the caller
// (open_external); this refuses only what the shell could misread.

#include "platform/platform.h"

namespace nilora::win {

class ShellOpener final : public Opener {
 public:
  // Answers once the shell has answered. A failure of the shell, of the text
  // conversion or of the thread is an error; the caller words its sentence.
  Status open(std::string_view address) override;
};

// What ShellExecuteW answers for one address, on a thread of its own with a
// COM apartment of its own, as the shell requires.
intptr_t shell_execute_open(const std::wstring& address);

}  // namespace nilora::win
