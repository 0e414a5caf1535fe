#pragma once
// The user-context probe of Windows: idle time from the last input, the
// shell's notification state, the battery saver, a remote session, and the
// microphone and webcam entries of the capability consent store in the
// registry.

#include <windows.h>

#include <memory>

#include "context/consent_store.h"
#include "context/user_context.h"

namespace nilora::win {

// A registry key opened for reading. Subkey names cross as UTF-8; a name that
// is not valid UTF-16 is handed out empty, and an empty path never opens, so
// such a key is skipped rather than confused with its parent.
class WindowsRegistryKey final : public RegistryKey {
 public:
  // Takes ownership of `key` (closed with the object) unless it is one of
  // the predefined roots.
  explicit WindowsRegistryKey(HKEY key, bool owned = true) : key_(key), owned_(owned) {}
  ~WindowsRegistryKey() override;
  WindowsRegistryKey(const WindowsRegistryKey&) = delete;
  WindowsRegistryKey& operator=(const WindowsRegistryKey&) = delete;

  // HKEY_CURRENT_USER, not closed.
  static WindowsRegistryKey current_user() { return WindowsRegistryKey(HKEY_CURRENT_USER, false); }

  std::unique_ptr<RegistryKey> open(std::string_view path) override;
  std::optional<std::string> subkey_name(uint32_t index) override;
  // A REG_QWORD of exactly eight bytes; any other type or size is no value.
  std::optional<uint64_t> read_qword(std::string_view value) override;

 private:
  HKEY key_;
  bool owned_;
};

class WindowsContextProbe final : public ContextProbe {
 public:
  UserContext probe() override;
  CallScan scan_in_call() override;
};

std::unique_ptr<ContextProbe> make_windows_context_probe();

}  // namespace nilora::win
