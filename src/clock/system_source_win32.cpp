// The clock's wall time and random source on Windows.
#include <windows.h>
#include <bcrypt.h>

#include "clock/clock.h"
#include "clock/system_source.h"

namespace nilora {

size_t system_random_bytes(void* out, size_t size) {
  // A status of 0 or more is success. No partial count is reported, so the answer is all or
  // nothing.
  return BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(size),
                         BCRYPT_USE_SYSTEM_PREFERRED_RNG) >= 0
             ? size
             : 0;
}

ClockReading SystemClock::now() {
  FILETIME ft{};
  GetSystemTimePreciseAsFileTime(&ft);
  SYSTEMTIME st{};
  GetLocalTime(&st);
  // The high half is widened before the shift, which would otherwise exceed its 32 bits.
  const uint64_t file_time = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return reading_from_file_time(file_time, {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond});
}

}  // namespace nilora
