#include "shell.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "embedded_files.h"
#include "page_calls.h"
#include "page_window.h"
#include "qt_desktop.h"
#include "screens.h"
#include "shell_settings.h"
#include "startup_marks.h"
#include "web_profile.h"
#include "window_registry.h"
#include "core/feature_parts.h"
#include "desktop/window_events.h"
#include "desktop/workspace.h"
#include "pet/placement.h"
#include "pet/visibility.h"
#include "platform/linux/curl_https_get.h"
#include "scheduler/scheduler.h"
#include "storage/settings/native.h"
#include "update/update.h"

namespace nilora::shell {

namespace {

// The autostart entry names this executable, so a program that has moved is
// found again at the next start-up, and carries Nilo's face as its icon, kept
// in the data folder (nothing is installed outside it but the entry).
std::unique_ptr<XdgAutostart> make_sign_in_start(const AppPaths& paths) {
  AutostartEntry entry;
  entry.name = "Nilora";
  if (auto program = running_program_path())
    entry.program = *program;
  else
    std::fprintf(stderr, "start at sign-in: %s\n", program.error().message().c_str());
  if (auto face = embedded_file("/nilo-face.png")) {
    entry.icon = paths.data_dir / "nilora-icon.png";
    entry.icon_image = std::move(*face);
  }
  const auto folder = xdg_autostart_folder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  return std::make_unique<XdgAutostart>(folder.value_or(std::filesystem::path()), "com.tarnwell.app.desktop",
                                        std::move(entry));
}

// The windows' icon in the sizes window lists, panels and switchers pick
// from: X11 carries every size in one property of every window, so the
// 512-pixel face alone would be a megabyte each.
std::vector<QImage> window_faces() {
  QImage face;
  if (auto png = embedded_file("/nilo-face.png"))
    face.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<int>(png->size()));
  std::vector<QImage> faces;
  if (face.isNull()) return faces;
  // Largest first, each from the smallest face already made that is at least
  // twice its size: a smooth scaling costs by the pixels it reads, and this
  // runs before the pet is first shown.
  for (int size : {256, 128, 64, 48, 32, 24, 16}) {
    const QImage* from = &face;
    for (const QImage& made : faces)
      if (made.width() >= 2 * size && made.height() >= 2 * size && made.width() < from->width()) from = &made;
    QImage scaled = from->scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    faces.push_back(std::move(scaled));
  }
  return faces;
}

}  // namespace

Shell::Shell(AppPaths paths, FolderLock* folder_lock)
    : paths_(std::move(paths)), folder_lock_(folder_lock), context_(make_linux_context_probe()), lifetime_(gate_) {
  sign_in_ = make_sign_in_start(paths_);
  startup_mark("sign-in-entry");
  profile_ = make_web_profile(paths_.data_dir, this);
  windows_ = std::make_unique<WindowRegistry>(
      gate_, profile_,
      [this](std::string name, std::string args, std::string window, std::function<void(bool, std::string)> reply) {
        calls_->dispatch(std::move(name), std::move(args), std::move(window), std::move(reply));
      });
  calls_ = std::make_unique<PageCalls>(lifetime_, *windows_);
  windows_->on_close_request([this](const std::string& label, bool framed) { return on_close_request(label, framed); });
  desktop_ = std::make_unique<QtDesktop>(gate_, [this]() -> PageWindow* { return windows_->window("pet"); });
  desktop_->set_not_user_work([this](uint32_t id) {
    for (std::string_view label : {std::string_view("pet"), kWorkspaceLabel})
      if (PageWindow* w = windows_->window(label); w && static_cast<uint32_t>(w->internalWinId()) == id) return true;
    return false;
  });

  platform_.reset(new Platform{clock_, *calls_, *windows_, opener_});
  platform_->context = context_.get();
  platform_->sign_in = sign_in_.get();
  platform_->shell.ui = this;
  platform_->shell.page_windows = windows_.get();
  platform_->pet_desktop = desktop_.get();
}

Shell::~Shell() {
  lifetime_.wait_for_setup();
  windows_->delete_windows();
}

void Shell::create_pet_window() {
  PageWindow* pet = windows_->create_pet_window();
  // The rest of the setup waits for the page's first load to end, however it
  // ends (a renderer that died ends it too).
  auto loaded = [this] {
    pet_loaded_ = true;
    finish_when_ready();
  };
  connect(pet, &QWebEngineView::loadFinished, this, loaded);
  connect(pet->page(), &QWebEnginePage::renderProcessTerminated, this, loaded);
  pet->bridge()->set_drag([this, pet] { return desktop_->start_drag(pet->windowHandle()); });
  // The pet holds the keyboard only while the user works in it (its menu,
  // the quick input, a panel, a bubble's buttons); when that closes, the
  // keys the user types next belong to the window they came from. Without
  // this the window manager keeps the focus on the pet.
  pet->bridge()->set_give_focus_back([this, pet] {
    QWindow* handle = pet->windowHandle();
    const auto id = static_cast<uint32_t>(pet->internalWinId());
    // Qt and the window manager may not have heard yet of the focus the
    // user's press gave the pet; the X server has.
    const bool has_keys = handle && (QGuiApplication::focusWindow() == handle || desktop_->is_active(id) ||
                                     desktop_->has_input_focus(id));
    if (has_keys) desktop_->give_focus_back();
    return has_keys;
  });
}

void Shell::start_setup(std::function<void(std::optional<std::string>)> finished) {
  // The sound thread starts connecting at once, and libpulse reads the
  // environment as it does; so does the start-up thread (SQLite, the local
  // time zone): both only once the web engine has set itself up, which
  // writes to the environment on this thread (no getenv may run beside that).
  audio_ = make_pulse_audio_output();
  platform_->audio = audio_.get();
  finished_ = std::move(finished);
  // Decoding the face costs the GUI thread some milliseconds it needs for
  // the page's load, and the setup thread time before the pet can show: a
  // thread of its own decodes it, for the icon the windows and the tray get
  // when the setup finishes (the pet stays off the taskbar until then anyway).
  faces_ = std::async(std::launch::async, window_faces);
  auto setup = [this](std::stop_token stop) {
    // The core runs every step up to the shared states; the tray and the pet's
    // place come before the background work, which may show the pet at once.
    SetupOptions options;
    options.start_background = false;
    options.folder_lock = folder_lock_;
    options.stop = std::move(stop);
    startup_mark("data-begin");
    auto app = App::setup(*platform_, paths_, options);
    startup_mark("data-ready");
    return app;
  };
  auto ready = [this] {
    show_pet_early();
    finish_when_ready();
  };
  if (auto refused = lifetime_.start(this, std::move(setup), std::move(ready))) {
    // Told inside the event loop, as a failed setup is.
    QMetaObject::invokeMethod(
        this,
        [this, failure = std::move(*refused)] {
          if (finished_) std::exchange(finished_, {})(failure);
        },
        Qt::QueuedConnection);
  }
}

void Shell::show_pet_early() {
  // The setup has put the pet window in its place and loaded the settings, so
  // the pet can show now rather than after its page's load and the rest of
  // the setup: the page draws Nilo as soon as it can, where the user sees it.
  // The background work's own show then finds the window shown.
  App* app = lifetime_.made_app();
  if (!app || !gate_.running() || show_only_when_needed(app->state())) return;
  show_pet_on_main_thread(app->state());
  startup_mark("pet-shown");
}

void Shell::finish_when_ready() {
  // The tray, the shortcuts and the background work are not needed for the
  // pet's first frame: they wait until its page has loaded, so that the GUI
  // thread serves the page's files meanwhile.
  if (!lifetime_.made() || !pet_loaded_ || !gate_.running()) return;
  auto failure = finish_setup(lifetime_.take_made());
  if (finished_) std::exchange(finished_, {})(std::move(failure));
}

std::optional<std::string> Shell::finish_setup(Result<std::unique_ptr<App>> made) {
  startup_mark("finish-begin");
  if (!made) return made.error().message();
  if (faces_.valid()) {
    const std::vector<QImage> faces = faces_.get();
    if (!faces.empty()) {
      QIcon icon;
      for (const QImage& image : faces) icon.addPixmap(QPixmap::fromImage(image));
      QApplication::setWindowIcon(icon);
    }
  }
  lifetime_.run(std::move(*made));
  CoreState& state = lifetime_.app()->state();
  // The program's only network request: the update site's feed, over libcurl.
  set_update_feed(state, std::make_shared<HttpsUpdateFeed>(std::make_shared<CurlHttpsGet>(), update_origin()));

  // The core has put the pet back where the user left it (restore_pet_position).
  // build_tray, and the shortcut facility the background work registers with.
  ShellActions actions;
  actions.quiet = quiet_hooks(state);
  // Not quit(): Qt 6 first asks every window to close, and a sticky note
  // answers a close request by leaving the screen.
  actions.quit = [] { QCoreApplication::exit(0); };
  // On the GUI thread, where the desktop's window calls run directly.
  actions.reset_pet = [this, st = &state] {
    if (platform_->pet_desktop) (void)place_pet_default(*platform_->pet_desktop, &st->placement);
  };
  actions.spawn = [this](std::function<void()> task) { lifetime_.jobs().start(std::move(task)); };
  desktop_shell_ = std::make_unique<DesktopShell>(state, std::move(actions), nullptr);
  lifetime_.finish_presses_of(desktop_shell_.get());
  platform_->shell.shortcuts = &desktop_shell_->shortcut_host();
  desktop_shell_->build_tray(current_language(state));
  startup_mark("tray");

  // The pass reads whether the user is in a full-screen program; it looks
  // again as soon as the user turns to another window or one goes into or
  // out of full screen, so the pet leaves and comes back with the film.
  desktop_->on_active_window_change([this, st = &state] {
    if (gate_.running()) st->wake_scheduler();
  });

  // Every move of the pet, the user's drags too, is where it now stands.
  if (PageWindow* pet = windows_->window("pet")) {
    pet->on_moved([st = &state, pet] {
      WindowEvent e;
      e.kind = WindowEvent::Kind::Moved;
      const Rect r = to_physical(pet->screen(), QRect(pet->place(), pet->size()));
      e.x = r.x;
      e.y = r.y;
      e.outer_height = r.height;
      (void)on_window_event(*st, "pet", e, [](std::function<void()> task) { task(); });
    });
  }

  // A screen that changes its size, comes or goes, and a panel that takes or
  // gives back room move the floor; the pet is put back on it at once,
  // whatever its page is doing (a movement in flight is stopped, and the page
  // plans from where the pet now stands).
  auto follow_screen = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { screens_changed(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { screens_changed(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) follow_screen(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow_screen](QScreen* screen) {
    follow_screen(screen);
    screens_changed();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { screens_changed(); });
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { screens_changed(); });
  // The X server tells of a new screen size at once; Qt's screens follow in
  // their own time. A window manager keeps its windows on the changed screen
  // in its own time too (i3 moves a floating window after the program has
  // put it on the new floor): the pet's first move by others after the
  // change is followed by one more settle, unless the user is dragging it.
  // So is kwin's move of the pet it maps into its work area, above the floor
  // of a monitor without the panel.
  desktop_->on_screen_resize([this] {
    wm_may_move_pet_ = true;
    screens_changed();
  });
  if (PageWindow* pet = windows_->window("pet"))
    pet->on_moved_by_others([this](bool kept_in_work_area) {
      const bool screen_changed = std::exchange(wm_may_move_pet_, false);
      if ((screen_changed || kept_in_work_area) && !desktop_->left_button_down()) put_pet_on_floor();
    });
  // The floor is read from the docks themselves, whose changes Qt tells
  // nothing of where the window manager publishes no work area (i3) or one
  // that is not the monitor's.
  desktop_->on_docks_change([this] { screens_changed(); });
  // A window manager moves the notes for new screens (i3 rescales its
  // floating windows); they stay where the user put them, moved only as
  // much as a smaller screen needs.
  desktop_->on_screen_report([this] { windows_->screens_changing(); });
  windows_->set_button_down([this] { return desktop_->left_button_down(); });
  // Nilo and the notes stay on the desk when the user looks at it; a window
  // manager that minimized them for it (metacity, icewm) gets them back as
  // soon as it stops showing the desktop.
  // It tells of the end before it has shown what it shows again (openbox),
  // later still on a busy machine: looked at again for five seconds.
  // A look that comes after the user has turned to the desk once more
  // leaves the windows to the window manager: mapped anew then, they would
  // be hidden again, or stand over the desk the user asked to see. A window
  // manager that goes on showing the desktop while the user works in a
  // window they turned to (icewm) is left by the user all the same.
  desktop_->on_desktop_left([this] {
    windows_->restore_minimized();
    for (int ms : {300, 1000, 2000, 3500, 5000})
      QTimer::singleShot(ms, this, [this] {
        if (gate_.running() && desktop_->desk_left()) windows_->restore_minimized();
      });
  });

  if (state.steps.start_background) state.steps.start_background(state);

  calls_->core_running();
  startup_mark("setup-done");
  return std::nullopt;
}

void Shell::screens_changed() {
  put_pet_on_floor();
  // The notes, as the pet, stay where the user can reach them: off the
  // taskbar and without a frame, a note off the screen could not be brought
  // back until the next start. A window manager rearranges its windows for
  // the new screen in its own time (i3 moves floating windows after the
  // program has heard of the change): they are looked at again once it is
  // done.
  windows_->keep_notes_inside();
  for (int ms : {300, 900})
    QTimer::singleShot(ms, this, [this] {
      if (!gate_.running()) return;
      windows_->keep_notes_inside();
      // The pet too, once Qt has moved it off a screen that went.
      put_pet_on_floor();
    });
}

void Shell::put_pet_on_floor() {
  App* app = lifetime_.app();
  if (!app || !gate_.running()) return;
  // From where the pet is seen: Qt moves a window off a screen that went
  // and gives it the new screen's scale in its own steps, after which its
  // record and the X server's can differ.
  if (PageWindow* pet = windows_->window("pet"); pet && !desktop_->left_button_down()) pet->take_place_from_server();
  // One settle at a time, and one more after it when the floor changed
  // meanwhile: two at once on the worker pool could end in either order, and
  // the floor of a moment ago would win (i3 takes its bar away for a
  // full-screen window and gives it back 20 ms after it ends).
  if (settling_) {
    settle_again_ = true;
    return;
  }
  settling_ = true;
  nlohmann::json args = {{"settle", true}};
  (void)app->invoke("pet_motion_stop", std::move(args), "pet", [this](CommandReply) {
    QMetaObject::invokeMethod(
        this,
        [this] {
          settling_ = false;
          if (std::exchange(settle_again_, false)) put_pet_on_floor();
        },
        Qt::QueuedConnection);
  });
}

bool Shell::on_close_request(const std::string& label, bool framed) {
  App* app = lifetime_.app();
  if (!app) return false;
  WindowEvent e;
  e.kind = WindowEvent::Kind::CloseRequested;
  const SpawnTask spawn = [this](std::function<void()> task) { lifetime_.jobs().start(std::move(task)); };
  if (on_window_event(app->state(), label, e, spawn)) return true;
  // An ordinary window is destroyed by its close, never kept hidden.
  if (framed) {
    // The window manager gives the focus of a closed window to a window of
    // its choosing, which can be the pet (the top of the stack); the user's
    // own window gets it back instead, once the close (which unmaps the
    // window) has reached the manager.
    PageWindow* closing = windows_->window(label);
    if (closing && desktop_->is_active(static_cast<uint32_t>(closing->internalWinId())))
      QMetaObject::invokeMethod(this, [this] { desktop_->give_focus_back(); }, Qt::QueuedConnection);
    windows_->forget(label);
    e.kind = WindowEvent::Kind::Destroyed;
    (void)on_window_event(app->state(), label, e, spawn);
  }
  return false;
}

void Shell::on_second_instance(std::function<void()> answered) {
  App* app = lifetime_.app();
  if (!app) {
    answered();
    return;
  }
  // The show is queued to the GUI thread before the answer, so it happens first.
  lifetime_.jobs().start([state = &app->state(), answered = std::move(answered)] {
    nilora::on_second_instance(*state);
    answered();
  });
}

void Shell::end(GuiThread gui) { lifetime_.end(gui); }

void Shell::apply_language(std::string_view language) {
  QMetaObject::invokeMethod(
      this,
      [this, lang = std::string(language)] {
        windows_->retitle(lang);
        if (desktop_shell_) desktop_shell_->apply_language(lang);
      },
      Qt::QueuedConnection);
}

void Shell::set_quiet_mode_check(bool on) {
  QMetaObject::invokeMethod(
      this, [this, on] { if (desktop_shell_) desktop_shell_->set_quiet_check(on); }, Qt::QueuedConnection);
}

std::vector<std::string> Shell::sticky_windows() { return windows_->sticky_windows(); }

Status Shell::destroy_window(std::string_view label) { return windows_->destroy_window(label); }

}  // namespace nilora::shell
