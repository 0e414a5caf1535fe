#pragma once
// Answers of the user-context probes, set by the harness ({"context":{...}})
// and by tests instead of asking the system.

#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "context/user_context.h"

namespace nilora {

struct ContextAnswers {
  int64_t idle_seconds = 0;
  bool not_present = false;
  bool busy = false;
  bool quiet_time = false;
  bool remote_session = false;
  bool battery_saver = false;
  bool unknown = false;
  bool mic_in_use = false;
  bool cam_in_use = false;
};

class FakeContext final : public ContextProbe {
 public:
  UserContext probe() override;
  CallScan scan_in_call() override;

  ContextAnswers get() const {
    std::lock_guard lock(mutex_);
    return answers_;
  }
  void set(const ContextAnswers& a) {
    std::lock_guard lock(mutex_);
    answers_ = a;
  }

  // Applies the keys present in `patch` (camelCase names); keys left out keep
  // their value. Answers an error text and changes nothing when a key is
  // unknown or has the wrong type.
  std::string apply(const nlohmann::json& patch);

  nlohmann::json to_json() const;

 private:
  mutable std::mutex mutex_;
  ContextAnswers answers_;
};

}  // namespace nilora
