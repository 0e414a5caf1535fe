#pragma once
// An HTTPS transport that answers from a script and records what was asked.

#include <deque>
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
  Result<std::string> get(std::string_view url) override {
    std::lock_guard lock(mutex_);
    urls_.emplace_back(url);
    if (answers_.empty()) return fail(AppError::io("no answer scripted"));
    auto a = std::move(answers_.front());
    answers_.pop_front();
    return a;
  }
  std::vector<std::string> urls() const {
    std::lock_guard lock(mutex_);
    return urls_;
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Result<std::string>> answers_;
  std::vector<std::string> urls_;
};

}  // namespace nilora
