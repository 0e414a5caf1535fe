#pragma once
// A sign-in facility that remembers what it was told, for tests and the
// harness; it can be told to refuse, as a read-only configuration folder or a
// locked registry would.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/sign_in_start.h"

namespace nilora {

class FakeSignInStart final : public SignInStart {
 public:
  Status set_enabled(bool on) override {
    std::lock_guard lock(mutex_);
    log_.push_back(on ? "on" : "off");
    if (refusing_) return fail(AppError::io("Permission denied"));
    on_ = on;
    return {};
  }

  // Test controls.
  void set_refusing(bool refusing) {
    std::lock_guard lock(mutex_);
    refusing_ = refusing;
  }
  bool is_on() const {
    std::lock_guard lock(mutex_);
    return on_;
  }
  // "on" and "off" for every call since the last take, refused ones too.
  std::vector<std::string> take_log() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }

 private:
  mutable std::mutex mutex_;
  bool on_ = false;
  bool refusing_ = false;
  std::vector<std::string> log_;
};

}  // namespace nilora
