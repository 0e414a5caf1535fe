#pragma once
// A small fixed pool of threads that runs posted tasks in arrival order, many
// at once. Commands run here so that the caller never waits for one.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nilora {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues a task. Answers false after shutdown (the task is not run).
  bool post(std::function<void()> task);
  // Runs what is queued, then joins every thread. Safe to call twice.
  void shutdown();

 private:
  void loop();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace nilora
