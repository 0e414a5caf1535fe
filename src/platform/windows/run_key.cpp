/*
 * Writes or deletes the registry value that starts the program at sign-in. set_enabled opens the
 * key with the right to set values only, and each failure is returned as an I/O error carrying the
 * system's message.
 */
#include "platform/windows/run_key.h"

#include <windows.h>

#include <vector>

#include "platform/windows/wide_text.h"

namespace nilora::win {
namespace {

// Registry functions return their error code directly, so the status is passed in and GetLastError
// is not asked.
AppError registry_error(std::string_view what, LSTATUS status) {
  return AppError::io(std::string(what) + ": " + system_message(static_cast<unsigned long>(status)));
}

// Closes the key on every way out of a function; a key that was never opened stays null and is not
// closed.
class Key {
 public:
  Key() = default;
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::wstring run_command_line(std::wstring_view program) { return L"\"" + std::wstring(program) + L"\""; }

Result<std::wstring> running_program_path() {
  // A path may be longer than MAX_PATH; the buffer grows until it fits.
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return fail(AppError::io("the program's path: " + system_message(GetLastError())));
    // A path that does not fit is cut and fills the whole buffer, so only a smaller count proves
    // it complete. The size doubles from 260 and the last try is at 33280.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    if (buffer.size() >= 32768) return fail(AppError::io("the program's path is too long"));
    buffer.resize(buffer.size() * 2);
  }
}

Status RunKeyStart::set_enabled(bool on) {
  if (!on) {
    Key key;
    LSTATUS s = RegOpenKeyExW(HKEY_CURRENT_USER, key_path_.c_str(), 0, KEY_SET_VALUE, key.out());
    if (s == ERROR_FILE_NOT_FOUND) return {};
    if (s != ERROR_SUCCESS) return fail(registry_error("the Run key", s));
    s = RegDeleteValueW(key.get(), value_name_.c_str());
    if (s != ERROR_SUCCESS && s != ERROR_FILE_NOT_FOUND) return fail(registry_error("the Run value", s));
    return {};
  }
  if (program_.empty()) return fail(AppError::io("the path of the running program is unknown"));
  Key key;
  LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, key_path_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.out(),
                              nullptr);
  if (s != ERROR_SUCCESS) return fail(registry_error("the Run key", s));
  const std::wstring command = run_command_line(program_);
  // REG_SZ data is counted in bytes, its terminating NUL included.
  const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
  s = RegSetValueExW(key.get(), value_name_.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), bytes);
  if (s != ERROR_SUCCESS) return fail(registry_error("the Run value", s));
  return {};
}

}  // namespace nilora::win
