#pragma once
// Whether a newer version of the program exists: the feed document the update
// site serves at "/latest.json", how it is read and compared with the running
// version, and what is remembered of a newer one.

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/error.h"
#include "platform/https_get.h"

namespace nilora {

// "https://" + the update host.
std::string update_origin();
// The page opened when the feed names no acceptable download address.
std::string fallback_download(std::string_view origin);

struct Version {
  uint32_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const Version&) const = default;
};
// Three dot-separated parts of 1 to 6 ASCII digits each, after trimming
// white space from both ends; anything else is no version.
std::optional<Version> parse_version(std::string_view text);

// The feed document: `version` required, `download` a string or null.
struct Raw {
  std::string version;
  std::optional<std::string> download;
};
// Valid UTF-8 holding one JSON object and nothing after it.
Result<Raw> read_raw(std::string_view body);

// The feed's download address, trimmed, when it is at most 200 bytes of
// printable ASCII without spaces and is the origin or lies under it;
// otherwise the fallback page.
std::string download_address(std::string_view origin, const std::optional<std::string>& download);

// What the update feed says about the running version.
struct UpdateAnswer {
  enum class Kind { Newer, Current, Failed };
  Kind kind = Kind::Failed;
  std::string version;   // Newer only
  std::string download;  // Newer only
};

// The answer for a fetched body (or the fetch's failure).
UpdateAnswer judge_feed(std::string_view origin, std::string_view running_version, const Result<std::string>& body);

// The network step of the update check. Never throws; every failure is Failed.
class UpdateFeed {
 public:
  virtual ~UpdateFeed() = default;
  virtual UpdateAnswer check(std::string_view running_version) = 0;
  // The program is ending: a check in flight answers Failed at once, and so
  // does every later one. A feed that never waits has nothing to end.
  virtual void cancel() {}
};

// The real feed: GET origin + "/latest.json" through `transport`.
class HttpsUpdateFeed final : public UpdateFeed {
 public:
  HttpsUpdateFeed(std::shared_ptr<HttpsGet> transport, std::string origin)
      : transport_(std::move(transport)), origin_(std::move(origin)) {}
  UpdateAnswer check(std::string_view running_version) override;
  void cancel() override {
    if (transport_) transport_->cancel();
  }
  const std::string& origin() const { return origin_; }

 private:
  std::shared_ptr<HttpsGet> transport_;
  std::string origin_;
};

// ---- What is remembered of a newer version, for the whole run

struct LatestVersion {
  std::string version;
  std::string download;
};

// One check through `feed`: Failed without a feed, and for a feed that
// throws after all, so neither the daily check nor the button can fall over.
UpdateAnswer check_feed(UpdateFeed* feed, std::string_view running_version);

// The update check's part of the scheduler's memory.
struct UpdateMemory {
  std::optional<LatestVersion> latest;
};

// Keeps a newer answer. Current and Failed change nothing, and of two newer
// answers (checks can race) the higher version stays.
void remember_newer_version(UpdateMemory& memory, const UpdateAnswer& answer);

}  // namespace nilora
