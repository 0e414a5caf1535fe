/*
 * Tells whether a microphone or webcam is capturing by enumerating the program entries under each
 * device key and judging each by its two usage times. The first entry in use ends the whole walk.
 */
#include "context/consent_store.h"

#include <array>

namespace nilora {

bool device_in_use(RegistryKey& entry) {
  const auto stop = entry.read_qword("LastUsedTimeStop");
  // A missing stop time counts as not in use; it is not read as 0.
  if (!stop || *stop != 0) return false;
  const auto start = entry.read_qword("LastUsedTimeStart");
  return start && *start != 0;
}

namespace {

// Tests every subkey of `parent`; desktop programs are grouped one level
// deeper, and that grouping key carries no times of its own.
bool any_entry_in_use(RegistryKey& parent, bool descend_non_packaged) {
  for (uint32_t index = 0;; ++index) {
    const auto name = parent.subkey_name(index);
    if (!name) return false;
    auto child = parent.open(*name);
    // An entry that cannot be opened is skipped; only a missing name ends the enumeration.
    if (!child) continue;
    if (descend_non_packaged && *name == "NonPackaged") {
      // Passing false limits the descent to one level.
      if (any_entry_in_use(*child, false)) return true;
    } else if (device_in_use(*child)) {
      return true;
    }
  }
}

}  // namespace

CallScan scan_consent_store(RegistryKey& current_user) {
  static constexpr std::array<std::string_view, 2> kDevices = {"microphone", "webcam"};
  bool any_opened = false;
  for (std::string_view device : kDevices) {
    std::string path(kConsentStorePath);
    path += device;
    auto key = current_user.open(path);
    if (!key) continue;
    any_opened = true;
    if (any_entry_in_use(*key, true)) return {.in_call = true, .unknown = false};
  }
  return {.in_call = false, .unknown = !any_opened};
}

}  // namespace nilora
