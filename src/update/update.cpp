/*
 * Decides whether the feed offers a version above the running one. HttpsUpdateFeed::check fetches
 * the document, and judge_feed reads it, compares the versions and chooses a download address. An
 * empty UpdateAnswer means Failed, so each error path just returns one. remember_newer_version
 * stores the answer for later and takes no lock itself: its caller must hold the memory's.
 */
#include "update/update.h"

#include <nlohmann/json.hpp>

#include "lib/build_config.h"
#include "lib/text.h"

namespace nilora {
namespace {

constexpr size_t kMaxDownloadBytes = 200;

bool printable_without_space(std::string_view s) {
  // Where char is signed, bytes above 0x7F are negative and fail the first test; where it is
  // unsigned, they fail the second.
  for (char c : s)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

std::optional<uint32_t> parse_part(std::string_view part) {
  // Six digits reach at most 999,999, so the sum below cannot overflow. Leading zeros pass: "007"
  // is 7.
  if (part.empty() || part.size() > 6) return std::nullopt;
  uint32_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::string update_origin() { return "https://" + std::string(kUpdateHost); }

std::string fallback_download(std::string_view origin) { return std::string(origin) + "/download"; }

std::optional<Version> parse_version(std::string_view text) {
  text = trim_unicode_whitespace(text);
  uint32_t parts[3];
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.');
    const bool last = i == 2;
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    auto value = parse_part(text.substr(0, dot));
    if (!value) return std::nullopt;
    parts[i] = *value;
    text = last ? std::string_view{} : text.substr(dot + 1);
  }
  return Version{parts[0], parts[1], parts[2]};
}

Result<Raw> read_raw(std::string_view body) {
  if (!is_valid_utf8(body)) return fail(AppError::json("feed is not UTF-8"));
  // Strict parse: text after the object is an error.
  const auto doc = nlohmann::json::parse(body, nullptr, false);
  // With exceptions off, a syntax error comes back as a discarded value.
  if (doc.is_discarded() || !doc.is_object()) return fail(AppError::json("feed is not a JSON object"));
  const auto version = doc.find("version");
  if (version == doc.end() || !version->is_string()) return fail(AppError::json("feed has no version"));
  Raw raw{version->get<std::string>(), std::nullopt};
  // A missing or null download only leads to the fallback page; another type refuses the whole
  // document, readable version or not.
  if (const auto download = doc.find("download"); download != doc.end() && !download->is_null()) {
    if (!download->is_string()) return fail(AppError::json("feed download is not a string"));
    raw.download = download->get<std::string>();
  }
  return raw;
}

std::string download_address(std::string_view origin, const std::optional<std::string>& download) {
  if (download) {
    const std::string_view d = trim_unicode_whitespace(*download);
    // The slash matters: a bare prefix test would also accept a longer host name that begins with
    // the origin's.
    const bool under_origin = d == origin || (d.starts_with(origin) && d.substr(origin.size()).starts_with('/'));
    if (d.size() <= kMaxDownloadBytes && printable_without_space(d) && under_origin) return std::string(d);
  }
  return fallback_download(origin);
}

UpdateAnswer judge_feed(std::string_view origin, std::string_view running_version, const Result<std::string>& body) {
  if (!body) return {};
  auto raw = read_raw(*body);
  if (!raw) return {};
  const auto running = parse_version(running_version);
  const auto offered = parse_version(raw->version);
  if (!running || !offered) return {};
  // Parts compare as numbers, major first, so 1.10.0 is above 1.9.0.
  if (*offered <= *running) return {UpdateAnswer::Kind::Current, {}, {}};
  return {UpdateAnswer::Kind::Newer, std::string(trim_unicode_whitespace(raw->version)),
          download_address(origin, raw->download)};
}

UpdateAnswer HttpsUpdateFeed::check(std::string_view running_version) {
  try {
    if (!transport_) return {};
    return judge_feed(origin_, running_version, transport_->get(origin_ + "/latest.json"));
  } catch (...) {
    return {};
  }
}

void remember_newer_version(UpdateMemory& memory, const UpdateAnswer& answer) {
  if (answer.kind != UpdateAnswer::Kind::Newer) return;
  if (memory.latest) {
    const auto kept = parse_version(memory.latest->version);
    const auto offered = parse_version(answer.version);
    // An equal version is stored again, which takes over its latest download address. A kept
    // version that does not parse is replaced too.
    if (kept && offered && *offered < *kept) return;
  }
  memory.latest = LatestVersion{answer.version, answer.download};
}

UpdateAnswer check_feed(UpdateFeed* feed, std::string_view running_version) {
  if (!feed) return {};
  try {
    return feed->check(running_version);
  } catch (...) {
    return {};
  }
}

}  // namespace nilora
