#pragma once
// The per-user capability consent store of Windows records, for every program
// that used the microphone or the webcam, when it last started and stopped. An
// entry whose stop time is 0 and whose start time is not is capturing now.
// The walk is written over an abstract key so that it is tested without a
// registry; the Windows build supplies the real keys.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "context/user_context.h"

namespace nilora {

class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // A subkey (a backslash-separated path) opened for reading, or null.
  virtual std::unique_ptr<RegistryKey> open(std::string_view path) = 0;
  // The name of the subkey at `index`; none ends the enumeration.
  virtual std::optional<std::string> subkey_name(uint32_t index) = 0;
  // An 8-byte value; none when missing or of another size.
  virtual std::optional<uint64_t> read_qword(std::string_view value) = 0;
};

inline constexpr std::string_view kConsentStorePath =
    "Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\";

bool device_in_use(RegistryKey& entry);

// Looks through "microphone" then "webcam" and stops at the first entry in
// use; desktop programs sit one level deeper under "NonPackaged". `unknown`
// when neither device key exists.
CallScan scan_consent_store(RegistryKey& current_user);

}  // namespace nilora
