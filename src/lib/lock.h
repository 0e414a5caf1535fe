#pragma once
// Locks that remember a crashed holder. A holder that leaves its scope by an
// exception marks the lock poisoned for the rest of the process; every later
// take answers AppError::Poisoned, and background users skip their work.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include "lib/error.h"

namespace nilora {

template <class T>
class Guarded;

// A held lock. Poisons its lock when destroyed during stack unwinding.
template <class T>
class Held {
 public:
  Held(Held&& o) noexcept
      : owner_(std::exchange(o.owner_, nullptr)), lock_(std::move(o.lock_)), exceptions_(o.exceptions_) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  Held& operator=(Held&&) = delete;
  ~Held() {
    if (owner_ && std::uncaught_exceptions() > exceptions_) owner_->poisoned_.store(true);
  }

  T& operator*() { return owner_->value_; }
  T* operator->() { return &owner_->value_; }
  // Waits on `cv` with this lock released meanwhile, until `pred(value)` holds
  // or the time is up; answers the final `pred(value)`.
  template <class Rep, class Period, class Pred>
  bool wait_for(std::condition_variable& cv, const std::chrono::duration<Rep, Period>& d, Pred pred) {
    return cv.wait_for(lock_, d, [&] { return pred(owner_->value_); });
  }

  // Releases early; later access is a programming error.
  void unlock() {
    if (lock_.owns_lock()) lock_.unlock();
    owner_ = nullptr;
  }

 private:
  friend class Guarded<T>;
  Held(Guarded<T>* owner, std::unique_lock<std::mutex> lock)
      : owner_(owner), lock_(std::move(lock)), exceptions_(std::uncaught_exceptions()) {}
  Guarded<T>* owner_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

struct Empty {};

template <class T = Empty>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Commands and storage routines: a poisoned lock fails with Poisoned.
  Result<Held<T>> lock() {
    std::unique_lock<std::mutex> l(mutex_);
    if (poisoned_.load()) return fail(AppError::poisoned());
    return Held<T>(this, std::move(l));
  }

  bool poisoned() const { return poisoned_.load(); }
  // For tests and for code that detects a crashed holder by other means.
  void poison() { poisoned_.store(true); }

 private:
  friend class Held<T>;
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace nilora
