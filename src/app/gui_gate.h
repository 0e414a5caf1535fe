#pragma once
// The one way the core's threads reach the GUI thread and wait for its
// answer, and the program's stage of life, which decides whether they still
// may. Every window call that waits for an answer (the page windows, the
// pet's desktop) goes through it, so that ending the program releases them
// all at once.
//
// The stage only moves forward: running, then ending (the event loop has
// returned and the shell winds down, serving the GUI thread itself while it
// waits), then ended (nothing will run on the GUI thread again; every caller
// is answered as closed, also one already waiting).

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace nilora::shell {

enum class Stage { running, ending, ended };

// The shell's headers mark calls "GUI thread" that touch Qt's windows or
// state only that thread owns. In a debug build (no NDEBUG) a call from
// another thread stops the program here, naming `what`, instead of racing
// the event loop; a release build checks nothing. Before the application
// object exists every thread passes.
void assert_gui_thread(const char* what);

class GuiGate {
 public:
  GuiGate() = default;
  GuiGate(const GuiGate&) = delete;
  GuiGate& operator=(const GuiGate&) = delete;

  Stage stage() const { return stage_.load(); }
  bool running() const { return stage() == Stage::running; }
  // Moves the stage on to `next` (never back); reaching ended releases every
  // caller still waiting.
  void enter(Stage next);

  // Runs `work` on the GUI thread (the thread of `receiver`, which drops it
  // if it goes first) and answers its result; another thread waits for it.
  // From another thread the answer is `closed` once the stage has reached
  // `refused_from`, and when the stage reaches ended while waiting.
  template <class T>
  T call(QObject* receiver, std::function<T()> work, T closed, Stage refused_from = Stage::ended);

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  std::atomic<Stage> stage_{Stage::running};  // written under mutex_
};

template <class T>
T GuiGate::call(QObject* receiver, std::function<T()> work, T closed, Stage refused_from) {
  if (QThread::currentThread() == receiver->thread()) return work();
  if (stage() >= refused_from) return closed;
  auto out = std::make_shared<std::optional<T>>();
  // Not a blocking queued call: a loop that will never run again must be
  // able to release the caller.
  const bool posted = QMetaObject::invokeMethod(
      receiver,
      [this, out, work = std::move(work)] {
        T result = work();
        std::lock_guard lock(mutex_);
        out->emplace(std::move(result));
        answered_.notify_all();
      },
      Qt::QueuedConnection);
  if (!posted) return closed;
  std::unique_lock lock(mutex_);
  answered_.wait(lock, [&] { return out->has_value() || stage() == Stage::ended; });
  if (!*out) return closed;
  return std::move(**out);
}

}  // namespace nilora::shell
