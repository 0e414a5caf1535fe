#pragma once
// Hands web addresses and mail links to the desktop's own programs through
// xdg-open. Which addresses may be opened is decided by the caller.

#include "platform/platform.h"

namespace nilora {

class XdgOpener final : public Opener {
 public:
  Status open(std::string_view address) override;
};

}  // namespace nilora
