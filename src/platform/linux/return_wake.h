#pragma once
// The wake the probe calls at the user's first input after an absence, shared
// between the scheduler's thread (which sets it and arms it) and the thread
// that hears the desktop's input (which fires it).

#include <functional>
#include <mutex>
#include <utility>

namespace nilora {

class ReturnWake {
 public:
  // Replaces the wake; a call of the old one in flight ends before this returns.
  void set(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
    armed_ = false;
  }
  // The next fire() calls the wake; answers whether it was armed already.
  bool arm() {
    std::lock_guard lock(mutex_);
    return std::exchange(armed_, true);
  }
  bool armed() const {
    std::lock_guard lock(mutex_);
    return armed_;
  }
  // Calls the wake once per arming.
  void fire() {
    std::lock_guard lock(mutex_);
    if (!std::exchange(armed_, false) || !wake_) return;
    wake_();
  }

 private:
  mutable std::mutex mutex_;
  std::function<void()> wake_;
  bool armed_ = false;
};

}  // namespace nilora
