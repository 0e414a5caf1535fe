#pragma once
// An HTTPS transport that answers from a script and records what was asked,
// or, hung, answers nothing until it is cancelled.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/https_get.h"

namespace nilora {

class FakeHttpsGet final : public HttpsGet {
 public:
  // Each get answers the next scripted result; with none left it fails.
  void push(Result<std::string> answer) {
    std::lock_guard lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  // From now on a get waits, as a server that never answers, until cancel().
  void hang() {
    std::lock_guard lock(mutex_);
    hung_ = true;
  }
  Result<std::string> get(std::string_view url) override {
    std::unique_lock lock(mutex_);
    urls_.emplace_back(url);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !hung_ || cancelled_; });
    if (cancelled_) return fail(AppError::io("cancelled"));
    if (answers_.empty()) return fail(AppError::io("no answer scripted"));
    auto a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  // Runs `look` when cancel() is called, before any request is released.
  void on_cancel(std::function<void()> look) {
    std::lock_guard lock(mutex_);
    on_cancel_ = std::move(look);
  }
  void cancel() override {
    std::function<void()> look;
    {
      std::lock_guard lock(mutex_);
      look = std::move(on_cancel_);
    }
    if (look) look();
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }
  std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }
  // Waits until `n` requests have been asked in all.
  void wait_for_requests(size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return urls_.size() >= n; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool hung_ = false;
  bool cancelled_ = false;
  std::function<void()> on_cancel_;
  std::deque<Result<std::string>> answers_;
  std::vector<std::string> urls_;
};

}  // namespace nilora
