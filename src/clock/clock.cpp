/*
 * Converts between UTC epoch milliseconds, fixed-width time texts and civil date fields, and makes
 * row ids. Parsed texts pass one range check, make_local_datetime, and the arithmetic then runs on
 * day and minute counts, which floor_div keeps right before 1970. No zone is looked up here: the
 * offset is derived from a ClockReading by comparing its local fields with its UTC instant. Ids
 * come from a keyed hash over a process-wide counter and the current time, with keys held per
 * thread.
 */
#include "clock/clock.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "clock/system_source.h"

namespace nilora {
namespace {

// Rounds towards negative infinity, where C++ division truncates towards zero: -1 over 1440 gives
// -1 rather than 0, so the remainder callers compute stays in 0 to b - 1 for a positive b.
int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

bool is_leap(uint32_t y) { return (y % 400 == 0) || (y % 4 == 0 && y % 100 != 0); }

// `m` must be 1 to 12, because it indexes the table unchecked.
uint32_t month_length(uint32_t y, uint32_t m) {
  static constexpr uint32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// An empty text would give 0 and a long one would wrap; the callers pass two to four characters. A
// sign or a space fails.
std::optional<uint32_t> digits(std::string_view s) {
  uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint32_t>(c - '0');
  }
  return v;
}

// SipHash-1-3 (one compression round, three finalisation rounds), 64-bit output.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void sip_round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
  v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
  v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
  v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
}

uint64_t siphash13(uint64_t k0, uint64_t k1, const uint8_t* data, size_t len) {
  uint64_t v0 = k0 ^ 0x736f6d6570736575ULL, v1 = k1 ^ 0x646f72616e646f6dULL;
  uint64_t v2 = k0 ^ 0x6c7967656e657261ULL, v3 = k1 ^ 0x7465646279746573ULL;
  size_t full = len / 8 * 8;
  for (size_t i = 0; i < full; i += 8) {
    uint64_t m = 0;
    for (int b = 0; b < 8; ++b) m |= static_cast<uint64_t>(data[i + b]) << (8 * b);
    v3 ^= m;
    sip_round(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The final word holds the length's low byte on top and the 0 to 7 leftover bytes below it, so
  // it is mixed in even when the length is a multiple of 8.
  uint64_t last = static_cast<uint64_t>(len & 0xff) << 56;
  for (size_t i = full; i < len; ++i) last |= static_cast<uint64_t>(data[i]) << (8 * (i - full));
  v3 ^= last;
  sip_round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xff;
  for (int i = 0; i < 3; ++i) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

void put_le(uint8_t* out, uint64_t v) {
  for (int b = 0; b < 8; ++b) out[b] = static_cast<uint8_t>(v >> (8 * b));
}

struct ThreadKeys {
  uint64_t k0 = 0, k1 = 0;
  bool ready = false;
};

uint64_t hash_once(uint64_t n, uint64_t k) {
  thread_local ThreadKeys keys;
  if (!keys.ready) {
    uint64_t words[2] = {0, 0};
    const size_t got = system_random_bytes(words, sizeof words);
    if (got < sizeof words) {  // no random source: fall back to time and address entropy
      words[0] ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
      words[1] ^= reinterpret_cast<uintptr_t>(&keys);
    }
    // Each thread fetches its keys once, at its first hash, so no lock is needed.
    keys = {words[0], words[1], true};
  }
  auto since = std::chrono::system_clock::now().time_since_epoch();
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  unsigned __int128 nanos = ns > 0 ? static_cast<unsigned __int128>(ns) : 0;
  uint8_t buf[32];
  put_le(buf, n);
  put_le(buf + 8, k);
  put_le(buf + 16, static_cast<uint64_t>(nanos));
  put_le(buf + 24, static_cast<uint64_t>(nanos >> 64));
  uint64_t h = siphash13(keys.k0, keys.k1, buf, sizeof buf);
  // The next hash on this thread runs under another key, even if its inputs are the same.
  keys.k0 += 1;
  return h;
}

std::atomic<uint64_t> g_id_counter{0};

}  // namespace

std::string new_id() {
  // The atomic counter gives concurrent callers different values of n; both halves share n and
  // differ by the second argument.
  uint64_t n = g_id_counter.fetch_add(1);
  uint64_t h1 = hash_once(n, 1);
  uint64_t h2 = hash_once(n, 2);
  char out[33];
  std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(h1),
                static_cast<unsigned long long>(h2));
  return std::string(out, 32);
}

std::optional<LocalDateTime> make_local_datetime(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                                                 uint32_t minute) {
  // The month is tested before month_length uses it as an index, and the year limit keeps the text
  // form at four digits.
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || hour > 23 || minute > 59) return std::nullopt;
  if (day < 1 || day > month_length(year, month)) return std::nullopt;
  return LocalDateTime{static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day),
                       static_cast<int32_t>(hour), static_cast<int32_t>(minute)};
}

std::optional<LocalDateTime> parse_local_datetime(std::string_view t) {
  // The exact length comes first, so that the fixed positions and every substr below are in range.
  if (t.size() != 16 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':') return std::nullopt;
  auto y = digits(t.substr(0, 4)), mo = digits(t.substr(5, 2)), d = digits(t.substr(8, 2));
  auto h = digits(t.substr(11, 2)), mi = digits(t.substr(14, 2));
  if (!y || !mo || !d || !h || !mi) return std::nullopt;
  return make_local_datetime(*y, *mo, *d, *h, *mi);
}

std::optional<int32_t> parse_clock_time(std::string_view text) {
  if (text.size() != 5) return std::nullopt;
  // A borrowed date lets the full parser apply its separator and range rules: "07:30" gives 450,
  // "24:00" gives none.
  std::string full = "2000-01-01T";
  full.append(text);
  auto t = parse_local_datetime(full);
  if (!t) return std::nullopt;
  return t->hour * 60 + t->minute;
}

std::string format_local_minute(const LocalDateTime& t) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  return buf;
}

std::string format_local_day(const LocalDateTime& t) { return format_local_minute(t).substr(0, 10); }

// Counts years from March, so the leap day comes last and month lengths follow one formula. For
// 2000-03-01, era is 5 and doe is 0, so 5 * 146097 - 719468 gives day 11017.
int64_t days_from_civil(const LocalDateTime& t) {
  int64_t y = t.year, m = t.month, d = t.day;
  int64_t yp = m <= 2 ? y - 1 : y;
  int64_t mp = m <= 2 ? m + 9 : m - 3;
  int64_t era = floor_div(yp, 400);
  int64_t yoe = yp - era * 400;
  int64_t doy = (153 * mp + 2) / 5 + d - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t local_minutes(const LocalDateTime& t) { return days_from_civil(t) * 1440 + t.hour * 60 + t.minute; }

// Inverse of local_minutes. For -1, days is -1 and mod is 1439, which gives 1969-12-31T23:59.
LocalDateTime civil_from_minutes(int64_t t) {
  int64_t days = floor_div(t, 1440);
  int64_t mod = t - days * 1440;
  int64_t z = days + 719468;
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  // The corrections take out leap days, so the last day of a leap year does not spill into the
  // next: doe 1460 gives (1460 - 1) / 365 = 3, still the fourth year.
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t day = doy - (153 * mp + 2) / 5 + 1;
  int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close a March-based year, so they belong to the next civil year.
  int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return LocalDateTime{static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day),
                       static_cast<int32_t>(mod / 60), static_cast<int32_t>(mod % 60)};
}

// Flooring keeps the seconds part positive: -1 gives minute -1 and rest 59999, hence
// 1969-12-31T23:59:59.999Z.
std::string format_utc_iso(int64_t m) {
  int64_t minutes = floor_div(m, 60000);
  int64_t rest = m - minutes * 60000;
  char tail[16];
  std::snprintf(tail, sizeof tail, ":%02d.%03dZ", static_cast<int>(rest / 1000), static_cast<int>(rest % 1000));
  return format_local_minute(civil_from_minutes(minutes)) + tail;
}

std::optional<int64_t> parse_utc_iso(std::string_view text) {
  if (text.size() < 19) return std::nullopt;
  auto local = parse_local_datetime(text.substr(0, 16));
  if (!local) return std::nullopt;
  auto secs = digits(text.substr(17, 2));
  if (!secs) return std::nullopt;
  uint32_t ms = 0;
  // Milliseconds are optional: a shorter text, or one without three digits here, counts as .000.
  if (text.size() >= 23) {
    if (auto v = digits(text.substr(20, 3))) ms = *v;
  }
  return local_minutes(*local) * 60000 + static_cast<int64_t>(*secs) * 1000 + ms;
}

// Rounds to whole quarter hours, which absorbs a small gap between the UTC and local readings:
// 7199 seconds is 7.999 quarters, so 120 minutes.
int64_t local_offset_minutes(const ClockReading& r) {
  int64_t local_secs = days_from_civil(r.local) * 86400 + r.local.hour * 3600 + r.local.minute * 60 + r.second;
  int64_t utc_secs = floor_div(r.utc_ms, 1000);
  double q = static_cast<double>(local_secs - utc_secs) / 900.0;
  return static_cast<int64_t>(std::round(q)) * 15;  // std::round rounds halves away from zero
}

// Uses the offset in force at `now`, whatever the date of `t`.
std::string local_to_utc_iso(const LocalDateTime& t, const ClockReading& now) {
  return format_utc_iso((local_minutes(t) - local_offset_minutes(now)) * 60000);
}

ClockReading reading_from(int64_t utc_ms, int64_t offset_minutes) {
  // The local fields come from the unclamped instant; only r.utc_ms is held at 0.
  int64_t local_ms = utc_ms + offset_minutes * 60000;
  int64_t minutes = floor_div(local_ms, 60000);
  ClockReading r;
  r.utc_ms = utc_ms < 0 ? 0 : utc_ms;
  r.local = civil_from_minutes(minutes);
  r.second = static_cast<int32_t>((local_ms - minutes * 60000) / 1000);
  return r;
}

ClockReading reading_from_file_time(uint64_t file_time, const SystemLocalTime& lt) {
  constexpr uint64_t kUnixEpochFileTime = 116444736000000000ULL;
  ClockReading r;
  // Compared before subtracting, since the unsigned difference would wrap.
  r.utc_ms = file_time >= kUnixEpochFileTime ? static_cast<int64_t>((file_time - kUnixEpochFileTime) / 10000) : 0;
  if (auto local = make_local_datetime(lt.year, lt.month, lt.day, lt.hour, lt.minute)) {
    r.local = *local;
    // A leap second would read 60, and the field ends at 59.
    r.second = lt.second > 59 ? 59 : static_cast<int32_t>(lt.second);
    return r;
  }
  r.local = civil_from_minutes(r.utc_ms / 60000);
  r.second = static_cast<int32_t>((r.utc_ms % 60000) / 1000);
  return r;
}

int64_t SystemClock::monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace nilora
