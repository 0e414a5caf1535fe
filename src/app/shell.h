#pragma once
// The running desktop shell: puts the parts together and wires the core into
// the desktop once it runs. The platform facilities the core is handed, the
// page windows (window_registry.h), the pet's desktop (qt_desktop.h), the
// pages' commands and the core's events (page_calls.h), the core's life and
// the program's one ending (core_lifetime.h), the tray and the shortcuts
// (desktop_shell.h). Lives on the GUI thread; what the core
// calls may come from any thread and is queued to it in order.

#include <QImage>
#include <QObject>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app.h"
#include "core_lifetime.h"
#include "desktop_shell.h"
#include "gui_gate.h"
#include "platform/linux/audio_pulse.h"
#include "platform/linux/context_linux.h"
#include "platform/linux/xdg_autostart.h"
#include "platform/linux/xdg_opener.h"
#include "platform/platform.h"

class QWebEngineProfile;

namespace nilora::shell {

class PageCalls;
class QtDesktop;
class WindowRegistry;

class Shell final : public QObject, public ShellUi {
  Q_OBJECT
 public:
  // `folder_lock`: the data folder's lock, kept taken while the core runs;
  // it outlives the shell.
  Shell(AppPaths paths, FolderLock* folder_lock);
  ~Shell() override;

  // Creates the pet window (hidden, unfocused) and starts loading its page.
  void create_pet_window();
  // The setup hook. The core's start-up (folder, database, migrations,
  // today's backup, purge, profile row, settings, the pet's place) runs on a
  // thread of its own, so that it overlaps the web engine's start and the
  // pet page's load instead of holding up the GUI thread they need; the
  // tray and the background work follow on the GUI thread. Calls from pages
  // wait until the core is running. `finished` runs on the GUI thread, inside
  // the event loop, with the failure text, or nothing once everything runs.
  void start_setup(std::function<void(std::optional<std::string>)> finished);
  // A second launch asked for us; `answered` runs (on any thread) once the
  // pet has been shown or left alone.
  void on_second_instance(std::function<void()> answered);
  // Ends the program's work in the one order (core_lifetime.h): after the
  // event loop has returned (GuiThread::serves), or from inside exit() when
  // the loop will never run again (GuiThread::gone, any thread).
  void end(GuiThread gui);
  // Any thread: stores the words the pages hold (a second quit signal).
  void store_held_words() { lifetime_.store_held_words(); }

  // ShellUi
  void apply_language(std::string_view language) override;
  void set_quiet_mode_check(bool on) override;
  std::vector<std::string> sticky_windows() override;
  Status destroy_window(std::string_view label) override;

 private:
  // GUI thread: what follows the core's start-up.
  std::optional<std::string> finish_setup(Result<std::unique_ptr<App>> app);
  // GUI thread: the rest of the setup, once the core is made and the pet page loaded.
  // Shows the pet window as soon as the setup has placed it.
  void show_pet_early();
  void finish_when_ready();
  // GUI thread: a close request of a sticky-note or workspace window, as the
  // core answers it.
  bool on_close_request(const std::string& label, bool framed);
  // GUI thread: stops the pet's movement and stands it on the floor of the
  // screen it is on, after the screens or their work areas changed.
  void put_pet_on_floor();
  // A screen or a work area changed: the pet to its floor, the notes inside.
  void screens_changed();

  AppPaths paths_;
  FolderLock* folder_lock_;
  SystemClock clock_;
  XdgOpener opener_;
  std::unique_ptr<ContextProbe> context_;
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<XdgAutostart> sign_in_;
  // Declared before everything that calls the GUI thread through it.
  GuiGate gate_;
  // What the core is handed; it outlives the core.
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<QtDesktop> desktop_;  // the screens and the pet window
  QWebEngineProfile* profile_ = nullptr;
  // The pet, sticky-note and workspace windows. The windows go before the
  // core they report to; the registry, which the core is handed, after it.
  std::unique_ptr<WindowRegistry> windows_;
  // The pages' commands and the core's events; it outlives the core.
  std::unique_ptr<PageCalls> calls_;
  CoreLifetime lifetime_;
  std::function<void(std::optional<std::string>)> finished_;
  bool pet_loaded_ = false;
  // The windows' icon, decoded beside the setup; set when the setup finishes.
  std::future<std::vector<QImage>> faces_;
  bool settling_ = false;      // GUI thread: a settle onto the floor is on its way
  bool settle_again_ = false;  // GUI thread: and the floor changed since it began
  // GUI thread: the screen changed its size, and the window manager may yet
  // move the pet for it.
  bool wm_may_move_pet_ = false;
  // The tray and the global shortcuts; goes before the core and the jobs.
  std::unique_ptr<DesktopShell> desktop_shell_;
};

}  // namespace nilora::shell
