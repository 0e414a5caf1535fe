#pragma once
// The core's life inside the shell: made on a thread of its own, so that its
// start-up overlaps the web engine's start and the pet page's load; running
// once the shell has wired it in; and ended in one order that every way out
// takes. The tray's Quit and the quit signals (SIGTERM, SIGINT, SIGHUP) end
// the event loop first; the X server's end comes from inside the loop,
// through exit(). The order is the same; only whether the GUI thread can
// still serve the calls waiting for it differs:
//
//   1. the gate starts ending: no window is opened or moved on the way out
//      (with the GUI thread gone it ends at once: every waiting call is
//      answered as closed);
//   2. the setup thread is asked to stop (a long start-up step, such as the
//      backup of a large database, ends at its next step) and finishes; a
//      core made but not yet running is stopped like a running one;
//   3. the shortcut presses, then the shell's jobs, finish;
//   4. the core stops (its last watchdog run keeps the pet's last place, the
//      drafts and the held reminders);
//   5. the gate ends.

#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "core/app.h"

class QObject;

namespace nilora::shell {

class DesktopShell;
class GuiGate;

// Whether the thread that ends the program can serve the GUI thread's work
// while it waits: after the event loop has returned it is the GUI thread and
// can; from inside exit() nothing will run there again.
enum class GuiThread { serves, gone };

class CoreLifetime {
 public:
  using Made = Result<std::unique_ptr<App>>;

  explicit CoreLifetime(GuiGate& gate);
  ~CoreLifetime();
  CoreLifetime(const CoreLifetime&) = delete;
  CoreLifetime& operator=(const CoreLifetime&) = delete;

  // Runs `setup` on a thread of its own, with the stop the ending asks for;
  // then, on the GUI thread (that of `receiver`), keeps what it made and runs
  // `ready`. A thread the system refuses is answered as a sentence, and
  // nothing runs.
  std::optional<std::string> start(QObject* receiver, std::function<Made(std::stop_token)> setup,
                                   std::function<void()> ready);
  // GUI thread: whether the setup's core waits to be taken.
  bool made() const { return made_.has_value(); }
  // GUI thread: the setup's core once made and not yet taken; null before,
  // after, and when the setup failed.
  App* made_app() const { return made_ && *made_ ? made_->value().get() : nullptr; }
  // GUI thread: the setup's core (or its failure), once made() is true.
  Made take_made();
  // GUI thread: the core is running from now on.
  void run(std::unique_ptr<App> app) {
    std::lock_guard lock(app_mutex_);
    app_ = std::move(app);
  }
  // The running core; null before.
  App* app() const { return app_.get(); }
  // Any thread: stores the words the pages hold, while a core lives.
  void store_held_words();
  // Shell work that reads the database, kept off the GUI thread (a long
  // command may hold the connection); finished before the core stops.
  QThreadPool& jobs() { return jobs_; }
  // GUI thread: the tray's shortcut presses, finished before the jobs.
  void finish_presses_of(DesktopShell* presses) { presses_ = presses; }

  // The one ending (see above). With GuiThread::gone, callable from any thread.
  void end(GuiThread gui);
  // Waits for the setup thread, serving nothing (the ending has waited already).
  void wait_for_setup() { join_setup(false); }

 private:
  // Waits for the setup thread; with `serving`, the GUI thread keeps serving
  // what it asks meanwhile (the pet's place).
  void join_setup(bool serving);
  // Moves the setup thread's result where the GUI thread takes it.
  void take_setup_result();
  // Stops the core; with `serving` on a thread of its own while the GUI
  // thread serves its last calls.
  void stop_core(bool serving);

  GuiGate& gate_;
  // Changed under `app_mutex_`, which store_held_words() reads it under.
  std::unique_ptr<App> app_;
  std::mutex app_mutex_;
  // The setup thread and what it made, until the GUI thread takes it.
  std::thread setup_thread_;
  std::stop_source setup_stop_;
  std::mutex setup_mutex_;
  std::optional<Made> setup_result_;
  bool setup_ran_ = false;
  // GUI thread: the core as made, until the shell runs it.
  std::optional<Made> made_;
  DesktopShell* presses_ = nullptr;
  // Declared after the core: it is drained before the core goes.
  QThreadPool jobs_;
};

}  // namespace nilora::shell
