#include "pet/walks.h"

#include <system_error>

namespace nilora {

void stop_every_movement(PetMotion& motion) {
  // A poisoned move lock still has to end the movements: the generation is
  // an atomic of its own.
  auto held = motion.move_lock.lock();
  motion.generation->fetch_add(1);
  motion.busy->store(false);
}

bool WalkThreads::start(std::function<void()> body) {
  std::vector<Walk> finished;
  bool started = false;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    for (auto it = walks_.begin(); it != walks_.end();) {
      if (it->done->load()) {
        finished.push_back(std::move(*it));
        it = walks_.erase(it);
      } else {
        ++it;
      }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    walks_.reserve(walks_.size() + 1);  // the push below then cannot throw
    try {
      std::thread t([body = std::move(body), done]() mutable {
        body();
        body = nullptr;  // gives the walk's claim back now, not at the thread's end
        done->store(true);
      });
      walks_.push_back({std::move(t), done});
      started = true;
    } catch (const std::system_error&) {
      started = false;
    }
  }
  for (auto& w : finished) w.thread.join();
  return started;
}

void WalkThreads::stop() {
  std::vector<Walk> all;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    all.swap(walks_);
  }
  for (auto& w : all)
    if (w.thread.joinable()) w.thread.join();
}

size_t WalkThreads::running() {
  std::lock_guard lock(mutex_);
  size_t n = 0;
  for (const auto& w : walks_) n += w.done->load() ? 0 : 1;
  return n;
}

}  // namespace nilora
