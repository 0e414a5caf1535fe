#include "scheduler/runtime.h"

#include <map>
#include <system_error>

namespace nilora {

namespace {

std::mutex g_runtimes_mutex;
// Never destroyed: a library may end the process with exit() while the
// scheduler thread runs (the display's toolkit does when its server goes), and
// destroying a runtime whose thread is still joinable would abort instead of
// letting the program's own exit path finish.
std::map<const CoreState*, std::unique_ptr<SchedulerRuntime>>& runtimes() {
  static auto* m = new std::map<const CoreState*, std::unique_ptr<SchedulerRuntime>>;
  return *m;
}

}  // namespace

SchedulerRuntime& runtime_of(CoreState& app) {
  std::lock_guard lock(g_runtimes_mutex);
  auto& slot = runtimes()[&app];
  if (!slot) slot = std::make_unique<SchedulerRuntime>();
  return *slot;
}

bool SchedulerRuntime::start_job(std::function<void()> body) {
  std::lock_guard lock(mutex);
  if (stopping.load()) return false;
  try {
    std::thread([this, body = std::move(body)] {
      body();
      std::lock_guard done(mutex);
      --running_jobs;
      jobs_done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  ++running_jobs;
  return true;
}

void SchedulerRuntime::wait_for_jobs() {
  std::unique_lock lock(mutex);
  jobs_done.wait(lock, [this] { return running_jobs == 0; });
}

void forget_runtime(CoreState& app) {
  std::unique_ptr<SchedulerRuntime> gone;
  {
    std::lock_guard lock(g_runtimes_mutex);
    auto it = runtimes().find(&app);
    if (it == runtimes().end()) return;
    gone = std::move(it->second);
    runtimes().erase(it);
  }
}

}  // namespace nilora
