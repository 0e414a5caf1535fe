#include "platform/windows/context_windows.h"

#include <shellapi.h>

#include <cstring>

#include "platform/windows/wide_text.h"

namespace nilora::win {

WindowsRegistryKey::~WindowsRegistryKey() {
  if (owned_ && key_) RegCloseKey(key_);
}

std::unique_ptr<RegistryKey> WindowsRegistryKey::open(std::string_view path) {
  if (path.empty()) return nullptr;
  auto wide = to_wide(path);
  if (!wide) return nullptr;
  HKEY child = nullptr;
  if (RegOpenKeyExW(key_, wide->c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) return nullptr;
  return std::make_unique<WindowsRegistryKey>(child);
}

std::optional<std::string> WindowsRegistryKey::subkey_name(uint32_t index) {
  wchar_t name[512];
  std::memset(name, 0, sizeof name);
  DWORD length = 511;
  // Any answer but success ends the enumeration: no more items, a key
  // deleted meanwhile, a name too long for the buffer.
  if (RegEnumKeyExW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
    return std::nullopt;
  return to_utf8(std::wstring_view(name, length)).value_or(std::string());
}

std::optional<uint64_t> WindowsRegistryKey::read_qword(std::string_view value) {
  auto wide = to_wide(value);
  if (!wide) return std::nullopt;
  uint64_t data = 0;
  DWORD type = 0;
  DWORD size = sizeof data;
  if (RegQueryValueExW(key_, wide->c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) != ERROR_SUCCESS)
    return std::nullopt;
  // Eight bytes of a text or a binary value are not a time.
  if (type != REG_QWORD || size != sizeof data) return std::nullopt;
  return data;
}

UserContext WindowsContextProbe::probe() {
  UserContext ctx;
  LASTINPUTINFO last{};
  last.cbSize = sizeof last;
  const bool input_ok = GetLastInputInfo(&last) != 0;
  if (input_ok) ctx.idle_secs = idle_secs_from_ticks(GetTickCount(), last.dwTime);

  QUERY_USER_NOTIFICATION_STATE state{};
  const HRESULT hr = SHQueryUserNotificationState(&state);
  apply_notification_state(ctx, SUCCEEDED(hr), static_cast<int32_t>(state));

  SYSTEM_POWER_STATUS power;
  std::memset(&power, 0, sizeof power);
  // The fourth byte is SystemStatusFlag (named Reserved1 in older headers);
  // its bit 0 is the battery saver.
  if (GetSystemPowerStatus(&power)) ctx.battery_saver = (power.Reserved1 & 1) != 0;

  ctx.remote_session = GetSystemMetrics(SM_REMOTESESSION) != 0;
  if (!input_ok) ctx.unknown = true;
  return ctx;
}

CallScan WindowsContextProbe::scan_in_call() {
  auto root = WindowsRegistryKey::current_user();
  return scan_consent_store(root);
}

std::unique_ptr<ContextProbe> make_windows_context_probe() { return std::make_unique<WindowsContextProbe>(); }

}  // namespace nilora::win
