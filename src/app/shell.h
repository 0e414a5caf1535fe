#pragma once
// The running desktop shell: the web profile with the app scheme, the windows
// by label, the core and the platform facilities the core is handed. Lives on
// the GUI thread; the facilities may be called from any thread and queue their
// work to it in order.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "desktop_shell.h"
#include "page_window.h"
#include "platform/linux/audio_pulse.h"
#include "platform/linux/context_linux.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_opener.h"
#include "platform/platform.h"

class QWebEngineProfile;
class QWebEngineScript;

namespace nilora::shell {

class AppSchemeHandler;
class QtDesktop;

class Shell final : public QObject, public EventSink, public WindowHost, public ShellUi, public DesktopWindows {
  Q_OBJECT
 public:
  explicit Shell(AppPaths paths);
  ~Shell() override;

  // Creates the pet window (hidden, unfocused) and starts loading its page.
  void create_pet_window();
  // The setup hook. The core's start-up (folder, database, migrations,
  // today's backup, purge, profile row, settings, the pet's place) runs on a
  // thread of its own, so that it overlaps the web engine's start and the
  // pet page's load instead of holding up the GUI thread they need; the
  // tray and the background work follow on the GUI thread. Calls from pages
  // wait until the core is running. `finished` runs on the GUI thread with
  // the failure text, or nothing once everything runs.
  void start_setup(std::function<void(std::optional<std::string>)> finished);
  // A second launch asked for us; `answered` runs (on any thread) once the
  // pet has been shown or left alone.
  void on_second_instance(std::function<void()> answered);
  // Stops the core's work (its last watchdog run keeps the pet's last
  // place); call after the event loop has ended.
  void shutdown();
  // Stops the core's work when the event loop will never run again (the
  // process is being ended from inside it); callable from any thread. Calls
  // waiting for the GUI thread are answered as closed at once.
  void end_without_event_loop();

  PageWindow* window(std::string_view label) const;

  // EventSink
  void emit(std::string_view event, std::string_view target, const nlohmann::json& payload) override;
  void emit_text(std::string_view event, std::string_view target, std::string_view json_text) override;
  // WindowHost
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  bool is_visible(std::string_view label) override;
  // ShellUi
  void apply_language(std::string_view language) override;
  void set_quiet_mode_check(bool on) override;
  std::vector<std::string> sticky_windows() override;
  Status destroy_window(std::string_view label) override;
  // DesktopWindows (the sticky-note windows); callable from any thread.
  Result<std::vector<Monitor>> monitors() override;
  std::optional<Monitor> monitor_of(std::string_view label) override;
  std::optional<Monitor> primary_monitor() override;
  bool exists(std::string_view label) override;
  std::vector<std::string> labels_with_prefix(std::string_view prefix) override;
  Status create(const PageWindowSpec& spec) override;
  Status open_or_turn(const PageWindowSpec& spec, std::string_view fragment) override;  // workspace_window.cpp
  Status raise(std::string_view label, bool focus) override;
  Status set_on_top(std::string_view label, bool on_top) override;
  Result<WindowGeometry> geometry(std::string_view label) override;
  Status resize(std::string_view label, int32_t width, int32_t height) override;
  Status destroy(std::string_view label) override { return destroy_window(label); }
  bool request_save(std::string_view label, std::chrono::milliseconds limit) override;

 private:
  // Runs `work` on the GUI thread and answers its result; from another thread
  // it waits. Once the event loop has ended nothing runs: `closed` answers.
  template <class T>
  T on_gui(std::function<T()> work, T closed);
  // GUI thread: what follows the core's start-up.
  std::optional<std::string> finish_setup(Result<std::unique_ptr<App>> app);
  // Waits for the start-up thread; the GUI thread keeps serving what it asks
  // meanwhile. A core made but not yet running becomes `app_`, to be stopped.
  void join_setup();
  // GUI thread: moves the start-up thread's result into `made_`.
  void take_setup_result();
  // GUI thread: the rest of the setup, once the core is made and the pet page loaded.
  void finish_when_ready();
  void dispatch(std::string name, std::string args_json, std::string window,
                std::function<void(bool, std::string)> reply);
  void deliver(const QString& event, const QString& target, const QString& payload);
  void set_visible(std::string_view label, bool visible);
  // GUI thread: stops the pet's movement and stands it on the floor of the
  // screen it is on, after the screens or their work areas changed.
  void put_pet_on_floor();
  // GUI thread: the window leaves the map at once and goes once its close
  // has run (workspace_window.cpp).
  void forget_window(const std::string& label);

  AppPaths paths_;
  SystemClock clock_;
  XdgOpener opener_;
  std::unique_ptr<ContextProbe> context_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<XdgAutostart> sign_in_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<QtDesktop> desktop_;  // the screens and the pet window
  QWebEngineProfile* profile_ = nullptr;
  AppSchemeHandler* scheme_ = nullptr;
  std::map<std::string, PageWindow*, std::less<>> windows_;  // GUI thread only
  std::unique_ptr<App> app_;
  // The core's start-up and what it made, until the GUI thread takes it.
  std::thread setup_thread_;
  std::mutex setup_mutex_;
  std::optional<Result<std::unique_ptr<App>>> setup_result_;
  bool setup_ran_ = false;
  // GUI thread: the core as made, until the rest of the setup runs once the
  // pet page's first load has ended; then `finished_` is told.
  std::optional<Result<std::unique_ptr<App>>> made_;
  std::function<void(std::optional<std::string>)> finished_;
  bool pet_loaded_ = false;
  // Shell work that reads the database, kept off the GUI thread (a long
  // command may hold the connection). Declared after the core: it is
  // drained before the core goes.
  QThreadPool jobs_;
  // The tray and the global shortcuts; goes before the core and the jobs.
  std::unique_ptr<DesktopShell> desktop_shell_;
  // Set when the event loop has ended: window requests from other threads
  // are refused instead of waiting for a loop that no longer runs.
  std::atomic<bool> closing_{false};
  // Calls from other threads waiting for the GUI thread; `abandoned_` releases
  // them when the loop will never serve them.
  std::mutex gui_mutex_;
  std::condition_variable gui_answered_;
  bool abandoned_ = false;
  // Calls that arrived before the core was running; replayed once it is.
  std::vector<std::function<void()>> waiting_;

  // Visibility as last requested, readable from any thread without waiting
  // for the GUI thread.
  mutable std::mutex visible_mutex_;
  std::map<std::string, bool, std::less<>> visible_;
};

}  // namespace nilora::shell
