#include "shell.h"

#include <QApplication>
#include <QThread>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "app_scheme.h"
#include "embedded_files.h"
#include "qt_desktop.h"
#include "shell_settings.h"
#include "startup_marks.h"
#include "workspace_window.h"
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

constexpr int kPetWidth = 280;
constexpr int kPetHeight = 340;

// Stored texts are not guaranteed to be valid UTF-8; bad bytes are replaced.
// A template, so ordered answers keep their key order.
template <class Json>
std::string dump(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

QString bridge_script_source() {
  QFile channel(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QFile boot(QStringLiteral(":/nilora/bridge_bootstrap.js"));
  if (!channel.open(QIODevice::ReadOnly) || !boot.open(QIODevice::ReadOnly)) return {};
  return QStringLiteral("(function () {\n") + QString::fromUtf8(channel.readAll()) + QStringLiteral("\n") +
         QString::fromUtf8(boot.readAll()) + QStringLiteral("\n})();\n");
}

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

}  // namespace

Shell::Shell(AppPaths paths) : paths_(std::move(paths)), context_(make_linux_context_probe()) {
  platform_.reset(new Platform{clock_, *this, *this, opener_});
  platform_->context = context_.get();
  sign_in_ = make_sign_in_start(paths_);
  startup_mark("sign-in-entry");
  platform_->sign_in = sign_in_.get();
  platform_->shell.ui = this;
  platform_->shell.page_windows = this;
  desktop_ = std::make_unique<QtDesktop>([this]() -> PageWindow* { return window("pet"); });
  desktop_->set_not_user_work([this](uint32_t id) {
    for (std::string_view label : {std::string_view("pet"), kWorkspaceLabel})
      if (PageWindow* w = window(label); w && static_cast<uint32_t>(w->internalWinId()) == id) return true;
    return false;
  });
  platform_->pet_desktop = desktop_.get();

  profile_ = new QWebEngineProfile(QStringLiteral("nilora"), this);
  startup_mark("web-profile");
  // Local storage (shared by every window) lives in our own data folder.
  profile_->setPersistentStoragePath(QString::fromStdString((paths_.data_dir / "webview").string()));
  profile_->setCachePath(QString::fromStdString((paths_.data_dir / "webview" / "cache").string()));
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setSpellCheckEnabled(false);
  auto* s = profile_->settings();
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);

  scheme_ = new AppSchemeHandler(this);
  profile_->installUrlSchemeHandler(kAppScheme, scheme_);

  QWebEngineScript script;
  script.setName(QStringLiteral("nilora-bridge"));
  script.setSourceCode(bridge_script_source());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  profile_->scripts()->insert(script);
  startup_mark("bridge-script");
}

Shell::~Shell() {
  if (setup_thread_.joinable()) setup_thread_.join();
  for (auto& [label, w] : windows_) delete w;
  windows_.clear();
}

void Shell::create_pet_window() {
  WindowOptions o;
  o.label = QStringLiteral("pet");
  o.page = QStringLiteral("pet.html");
  o.title = QStringLiteral("Nilo");
  o.width = kPetWidth;
  o.height = kPetHeight;
  o.transparent = true;
  o.frameless = true;
  o.always_on_top = true;
  o.skip_taskbar = true;
  // A helper off the taskbar is at hand on every virtual desktop; its
  // bubbles, menu and quick input are inside its window.
  o.all_desktops = true;
  // Showing the pet never takes the focus from the user's work; opening its
  // menu or quick input does.
  o.focus_when_used = true;
  o.resizable = false;
  auto* w = new PageWindow(profile_, o, [this](std::string name, std::string args, std::string window,
                                               std::function<void(bool, std::string)> reply) {
    dispatch(std::move(name), std::move(args), std::move(window), std::move(reply));
  });
  windows_.emplace("pet", w);
  // The rest of the setup waits for the page's first load to end, however it
  // ends (a renderer that died ends it too).
  auto loaded = [this] {
    pet_loaded_ = true;
    finish_when_ready();
  };
  connect(w, &QWebEngineView::loadFinished, this, loaded);
  connect(w->page(), &QWebEnginePage::renderProcessTerminated, this, loaded);
  {
    std::lock_guard lock(visible_mutex_);
    visible_["pet"] = false;
  }
  w->on_visibility([this](bool visible) {
    std::lock_guard lock(visible_mutex_);
    visible_["pet"] = visible;
  });
}

PageWindow* Shell::window(std::string_view label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

void Shell::start_setup(std::function<void(std::optional<std::string>)> finished) {
  // The sound thread starts connecting at once, and libpulse reads the
  // environment as it does; so does the start-up thread (SQLite, the local
  // time zone): both only once the web engine has set itself up, which
  // writes to the environment on this thread (no getenv may run beside that).
  audio_ = make_pulse_audio_output();
  platform_->audio = audio_.get();
  finished_ = std::move(finished);
  setup_thread_ = std::thread([this] {
    // The core runs every step up to the shared states; the tray and the pet's
    // place come before the background work, which may show the pet at once.
    SetupOptions options;
    options.start_background = false;
    startup_mark("data-begin");
    auto app = App::setup(*platform_, paths_, options);
    startup_mark("data-ready");
    // The windows' icon: decoding the face costs the GUI thread some
    // milliseconds it needs for the page's load; here it costs nothing.
    // Window lists, panels and switchers each find a sharp size; X11 carries
    // every size in one property of every window, so the 512-pixel face alone
    // would be a megabyte each.
    QImage face;
    if (auto png = embedded_file("/nilo-face.png"))
      face.loadFromData(reinterpret_cast<const uchar*>(png->data()), static_cast<int>(png->size()));
    std::vector<QImage> faces;
    if (!face.isNull())
      for (int size : {16, 24, 32, 48, 64, 128, 256})
        faces.push_back(face.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    {
      std::lock_guard lock(setup_mutex_);
      setup_result_.emplace(std::move(app));
      setup_ran_ = true;
    }
    QMetaObject::invokeMethod(
        this,
        [this, faces = std::move(faces)] {
          if (!faces.empty()) {
            QIcon icon;
            for (const QImage& image : faces) icon.addPixmap(QPixmap::fromImage(image));
            QApplication::setWindowIcon(icon);
          }
          take_setup_result();
          finish_when_ready();
        },
        Qt::QueuedConnection);
  });
}

void Shell::take_setup_result() {
  std::lock_guard lock(setup_mutex_);
  if (setup_result_) made_ = std::move(setup_result_);
  setup_result_.reset();
}

void Shell::finish_when_ready() {
  // The tray, the shortcuts and the background work are not needed for the
  // pet's first frame: they wait until its page has loaded, so that the GUI
  // thread serves the page's files meanwhile.
  if (!made_ || !pet_loaded_ || closing_.load()) return;
  auto made = std::move(*made_);
  made_.reset();
  if (setup_thread_.joinable()) setup_thread_.join();
  auto failure = finish_setup(std::move(made));
  if (finished_) std::exchange(finished_, {})(std::move(failure));
}

void Shell::join_setup() {
  if (setup_thread_.joinable()) {
    // The start-up thread may wait for the GUI thread (the pet's place).
    while (true) {
      {
        std::lock_guard lock(setup_mutex_);
        if (setup_ran_) break;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(2);
    }
    setup_thread_.join();
  }
  // A core made but not yet running only stops again.
  take_setup_result();
  if (made_ && *made_ && !app_) app_ = std::move(**made_);
  made_.reset();
}

std::optional<std::string> Shell::finish_setup(Result<std::unique_ptr<App>> app) {
  startup_mark("finish-begin");
  if (!app) return app.error().message();
  app_ = std::move(*app);
  CoreState& state = app_->state();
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
  actions.reset_pet = [this] {
    if (app_ && platform_->pet_desktop) (void)place_pet_default(*platform_->pet_desktop, &app_->state().placement);
  };
  actions.spawn = [this](std::function<void()> task) { jobs_.start(std::move(task)); };
  desktop_shell_ = std::make_unique<DesktopShell>(state, std::move(actions), nullptr);
  platform_->shell.shortcuts = &desktop_shell_->shortcut_host();
  desktop_shell_->build_tray(current_language(state));
  startup_mark("tray");

  // The pass reads whether the user is in a full-screen program; it looks
  // again as soon as the user turns to another window or one goes into or
  // out of full screen, so the pet leaves and comes back with the film.
  desktop_->on_active_window_change([this] {
    if (app_ && !closing_.load()) app_->state().wake_scheduler();
  });

  // Every move of the pet, the user's drags too, is where it now stands.
  if (PageWindow* pet = window("pet")) {
    pet->on_moved([this, pet] {
      if (!app_) return;
      WindowEvent e;
      e.kind = WindowEvent::Kind::Moved;
      const Rect r = to_physical(pet->screen(), QRect(pet->place(), pet->size()));
      e.x = r.x;
      e.y = r.y;
      e.outer_height = r.height;
      (void)on_window_event(app_->state(), "pet", e, [](std::function<void()> task) { task(); });
    });
  }

  // A screen that changes its size, comes or goes, and a panel that takes or
  // gives back room move the floor; the pet is put back on it at once,
  // whatever its page is doing (a movement in flight is stopped, and the page
  // plans from where the pet now stands).
  auto follow_screen = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, [this] { put_pet_on_floor(); });
    connect(screen, &QScreen::availableGeometryChanged, this, [this] { put_pet_on_floor(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) follow_screen(screen);
  connect(qGuiApp, &QGuiApplication::screenAdded, this, [this, follow_screen](QScreen* screen) {
    follow_screen(screen);
    put_pet_on_floor();
  });
  connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { put_pet_on_floor(); });
  connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { put_pet_on_floor(); });

  if (state.steps.start_background) state.steps.start_background(state);

  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& call : waiting) call();
  startup_mark("setup-done");
  return std::nullopt;
}

void Shell::put_pet_on_floor() {
  if (!app_ || closing_.load()) return;
  nlohmann::json args = {{"settle", true}};
  (void)app_->invoke("pet_motion_stop", std::move(args), "pet", [](CommandReply) {});
}

void Shell::on_second_instance(std::function<void()> answered) {
  if (!app_) {
    answered();
    return;
  }
  // The show is queued to the GUI thread before the answer, so it happens first.
  jobs_.start([this, state = &app_->state(), answered = std::move(answered)] {
    nilora::on_second_instance(*state);
    answered();
  });
}

void Shell::shutdown() {
  // Work still running may wait for the GUI thread (a sticky window being
  // opened by the restore); the loop keeps serving it until it is done.
  closing_.store(true);
  join_setup();
  if (desktop_shell_) desktop_shell_->drain();
  while (!jobs_.waitForDone(20)) QCoreApplication::processEvents();
  if (!app_) return;
  std::atomic<bool> done{false};
  std::thread stop([this, &done] {
    app_->shutdown();
    done.store(true);
  });
  while (!done.load()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  stop.join();
  desktop_->close();
}

void Shell::end_without_event_loop() {
  closing_.store(true);
  {
    std::lock_guard lock(gui_mutex_);
    abandoned_ = true;
  }
  gui_answered_.notify_all();
  // The pet's last place is known without it: moves are noted as they come.
  desktop_->close();
  // Released by the close above if it waits for the GUI thread.
  if (setup_thread_.joinable() && setup_thread_.get_id() != std::this_thread::get_id()) setup_thread_.join();
  take_setup_result();
  if (made_ && *made_ && !app_) app_ = std::move(**made_);
  if (desktop_shell_) desktop_shell_->wait_for_work();
  jobs_.waitForDone();
  if (app_) app_->shutdown();
}

void Shell::dispatch(std::string name, std::string args_json, std::string window,
                     std::function<void(bool, std::string)> reply) {
  static bool first_call = true;
  if (std::exchange(first_call, false)) startup_mark("first-page-call");
  if (!app_) {
    waiting_.push_back([this, name = std::move(name), args = std::move(args_json), window = std::move(window),
                        reply = std::move(reply)]() mutable {
      dispatch(std::move(name), std::move(args), std::move(window), std::move(reply));
    });
    return;
  }
  // An unknown name is answered as such by the dispatcher, whatever came with
  // it; the arguments are read on a worker, never here on the GUI thread.
  // The shell outlives every reply: it stops the core before it goes.
  app_->invoke_text(std::move(name), std::move(args_json), std::move(window), [this, reply = std::move(reply)](CommandReply r) {
    const bool ok = r.has_value();
    std::string text = ok ? dump(*r) : std::move(r.error());
    QMetaObject::invokeMethod(
        this, [reply, ok, text = std::move(text)] { reply(ok, text); }, Qt::QueuedConnection);
  });
}

void Shell::emit(std::string_view event, std::string_view target, const nlohmann::json& payload) {
  emit_text(event, target, dump(payload));
}

// Pet messages are written in their own key order; the text goes out as it is.
void Shell::emit_text(std::string_view event, std::string_view target, std::string_view json_text) {
  QMetaObject::invokeMethod(
      this,
      [this, e = QString::fromUtf8(event.data(), event.size()), t = QString::fromUtf8(target.data(), target.size()),
       p = QString::fromUtf8(json_text.data(), json_text.size())] { deliver(e, t, p); },
      Qt::QueuedConnection);
}

void Shell::deliver(const QString& event, const QString& target, const QString& payload) {
  for (auto& [label, w] : windows_)
    if (target == QLatin1String("*") || target == w->label()) w->bridge()->deliver(event, payload);
}

void Shell::set_visible(std::string_view label, bool visible) {
  {
    std::lock_guard lock(visible_mutex_);
    const auto it = visible_.find(label);
    if (it == visible_.end()) return;  // no such window: nothing to report
    it->second = visible;
  }
  QMetaObject::invokeMethod(
      this,
      [this, l = std::string(label), visible] {
        PageWindow* w = window(l);
        if (!w) return;
        if (visible)
          w->show_passive();
        else
          w->hide();
      },
      Qt::QueuedConnection);
}

Status Shell::show(std::string_view label) {
  set_visible(label, true);
  return {};
}

Status Shell::hide(std::string_view label) {
  set_visible(label, false);
  return {};
}

bool Shell::is_visible(std::string_view label) {
  std::lock_guard lock(visible_mutex_);
  const auto it = visible_.find(label);
  return it != visible_.end() && it->second;
}

void Shell::apply_language(std::string_view language) {
  // The pet window's title is the same in both languages.
  QMetaObject::invokeMethod(
      this,
      [this, lang = std::string(language)] {
        const QString sticky = QString::fromUtf8(sticky_title(lang).data());
        const QString workspace = QString::fromUtf8(workspace_title(lang).data());
        for (auto& [label, w] : windows_) {
          if (label.starts_with("sticky-")) w->setWindowTitle(sticky);
          else if (label == kWorkspaceLabel) w->setWindowTitle(workspace);
        }
        if (desktop_shell_) desktop_shell_->apply_language(lang);
      },
      Qt::QueuedConnection);
}

void Shell::set_quiet_mode_check(bool on) {
  QMetaObject::invokeMethod(
      this, [this, on] { if (desktop_shell_) desktop_shell_->set_quiet_check(on); }, Qt::QueuedConnection);
}

std::vector<std::string> Shell::sticky_windows() {
  std::vector<std::string> out;
  std::lock_guard lock(visible_mutex_);
  for (const auto& [label, visible] : visible_)
    if (label.starts_with("sticky-")) out.push_back(label);
  return out;
}

Status Shell::destroy_window(std::string_view label) {
  {
    std::lock_guard lock(visible_mutex_);
    const auto it = visible_.find(label);
    if (it == visible_.end()) return {};
    visible_.erase(it);
  }
  QMetaObject::invokeMethod(
      this,
      [this, l = std::string(label)] {
        const auto it = windows_.find(l);
        if (it == windows_.end()) return;
        PageWindow* w = it->second;
        windows_.erase(it);
        w->on_visibility({});
        w->deleteLater();
      },
      Qt::QueuedConnection);
  return {};
}


// ---- Sticky-note windows

namespace {

Monitor monitor_from(QScreen* s) {
  const Rect a = work_area_of(s);
  return Monitor{a.x, a.y, a.width, a.height, s->devicePixelRatio()};
}

bool is_wayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

AppError no_window(std::string_view label) { return AppError::framework("no window " + std::string(label)); }

}  // namespace

template <class T>
T Shell::on_gui(std::function<T()> work, T closed) {
  if (QThread::currentThread() == thread()) return work();
  if (closing_.load()) return closed;
  struct Call {
    std::optional<T> out;
  };
  auto call = std::make_shared<Call>();
  // Not a blocking queued call: a loop that will never run again must be
  // able to release the caller (end_without_event_loop).
  const bool posted = QMetaObject::invokeMethod(
      this,
      [this, call, work = std::move(work)] {
        T out = work();
        std::lock_guard lock(gui_mutex_);
        call->out.emplace(std::move(out));
        gui_answered_.notify_all();
      },
      Qt::QueuedConnection);
  if (!posted) return closed;
  std::unique_lock lock(gui_mutex_);
  gui_answered_.wait(lock, [&] { return call->out.has_value() || abandoned_; });
  if (!call->out) return closed;
  return std::move(*call->out);
}

Result<std::vector<Monitor>> Shell::monitors() {
  return on_gui<Result<std::vector<Monitor>>>(
      [] {
        std::vector<Monitor> out;
        for (QScreen* s : QGuiApplication::screens()) out.push_back(monitor_from(s));
        return Result<std::vector<Monitor>>(std::move(out));
      },
      fail(AppError::framework("the program is closing")));
}

std::optional<Monitor> Shell::monitor_of(std::string_view label) {
  return on_gui<std::optional<Monitor>>(
      [this, l = std::string(label)]() -> std::optional<Monitor> {
        PageWindow* w = window(l);
        if (!w || !w->screen()) return std::nullopt;
        return monitor_from(w->screen());
      },
      std::nullopt);
}

std::optional<Monitor> Shell::primary_monitor() {
  return on_gui<std::optional<Monitor>>(
      []() -> std::optional<Monitor> {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s) return std::nullopt;
        return monitor_from(s);
      },
      std::nullopt);
}

bool Shell::exists(std::string_view label) {
  std::lock_guard lock(visible_mutex_);
  return visible_.contains(label);
}

std::vector<std::string> Shell::labels_with_prefix(std::string_view prefix) {
  std::vector<std::string> out;
  std::lock_guard lock(visible_mutex_);
  for (const auto& [label, visible] : visible_)
    if (label.starts_with(prefix)) out.push_back(label);
  return out;
}

namespace {
// Shows a window in front, taking the keyboard focus only when asked.
void bring_forward(PageWindow* w, bool focus) {
  if (focus) {
    w->take_focus();
  } else {
    w->show_passive();
  }
}
}  // namespace

Status Shell::create(const PageWindowSpec& spec) {
  return on_gui<Status>(
      [this, &spec]() -> Status {
        if (window(spec.label)) return fail(AppError::framework("a window " + spec.label + " is open already"));
        WindowOptions o;
        o.label = QString::fromStdString(spec.label);
        o.page = QString::fromStdString(spec.page);
        o.title = QString::fromStdString(spec.title);
        o.width = spec.width;
        o.height = spec.height;
        o.min_width = spec.min_width;
        o.min_height = spec.min_height;
        o.frameless = !spec.framed;
        o.always_on_top = spec.on_top;
        o.skip_taskbar = !spec.framed;
        // Sticky notes are on every virtual desktop, like the pet, and stay
        // on the screen like notes on a desk whichever program is active;
        // they take the focus when the user turns to them.
        o.all_desktops = !spec.framed;
        o.utility = spec.framed;
        o.focus_when_used = !spec.framed;
        o.resizable = true;
        auto* w = new PageWindow(profile_, o, [this](std::string name, std::string args, std::string window,
                                                     std::function<void(bool, std::string)> reply) {
          dispatch(std::move(name), std::move(args), std::move(window), std::move(reply));
        });
        const std::string label = spec.label;
        windows_.emplace(label, w);
        {
          std::lock_guard lock(visible_mutex_);
          visible_[label] = false;
        }
        w->on_visibility([this, label](bool visible) {
          std::lock_guard lock(visible_mutex_);
          if (auto it = visible_.find(label); it != visible_.end()) it->second = visible;
        });
        // The page records its place a moment after the user stops moving.
        w->on_moved([w] {
          const QPoint p = to_physical(w->screen(), w->place());
          w->bridge()->deliver(QStringLiteral("window://moved"),
                               QStringLiteral("{\"x\":%1,\"y\":%2}").arg(p.x()).arg(p.y()));
        });
        w->on_resized([w] {
          const qreal r = w->devicePixelRatioF();
          w->bridge()->deliver(QStringLiteral("window://resized"), QStringLiteral("{\"width\":%1,\"height\":%2}")
                                                                       .arg(qRound(w->width() * r))
                                                                       .arg(qRound(w->height() * r)));
        });
        w->on_close_request([this, label, framed = spec.framed] {
          if (!app_) return false;
          WindowEvent e;
          e.kind = WindowEvent::Kind::CloseRequested;
          const SpawnTask spawn = [this](std::function<void()> task) { jobs_.start(std::move(task)); };
          if (on_window_event(app_->state(), label, e, spawn)) return true;
          // An ordinary window is destroyed by its close, never kept hidden.
          if (framed) {
            // The window manager gives the focus of a closed window to a
            // window of its choosing, which can be the pet (the top of the
            // stack); the user's own window gets it back instead, once the
            // close (which unmaps the window) has reached the manager.
            PageWindow* closing = window(label);
            if (closing && desktop_->is_active(static_cast<uint32_t>(closing->internalWinId())))
              QMetaObject::invokeMethod(this, [this] { desktop_->give_focus_back(); }, Qt::QueuedConnection);
            forget_window(label);
            e.kind = WindowEvent::Kind::Destroyed;
            (void)on_window_event(app_->state(), label, e, spawn);
          }
          return false;
        });
        if (spec.position) w->put_at(to_logical(QPoint(spec.position->x, spec.position->y)));
        else if (spec.centred) centre_window(w);
        bring_forward(w, spec.focus);
        return {};
      },
      fail(AppError::framework("the program is closing")));
}

Status Shell::raise(std::string_view label, bool focus) {
  return on_gui<Status>(
      [this, l = std::string(label), focus]() -> Status {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        if (w->isMinimized()) w->showNormal();
        bring_forward(w, focus);
        return {};
      },
      fail(AppError::framework("the program is closing")));
}

Status Shell::set_on_top(std::string_view label, bool on_top) {
  return on_gui<Status>(
      [this, l = std::string(label), on_top]() -> Status {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        w->set_on_top(on_top);
        return {};
      },
      fail(AppError::framework("the program is closing")));
}

Result<WindowGeometry> Shell::geometry(std::string_view label) {
  return on_gui<Result<WindowGeometry>>(
      [this, l = std::string(label)]() -> Result<WindowGeometry> {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        WindowGeometry g;
        const qreal r = w->devicePixelRatioF();
        // Wayland keeps window positions to itself; only the size is known.
        if (!is_wayland()) {
          const QPoint p = to_physical(w->screen(), w->place());
          g.position = Point{p.x(), p.y()};
        }
        g.inner_width = static_cast<int32_t>(std::lround(w->width() * r));
        g.inner_height = static_cast<int32_t>(std::lround(w->height() * r));
        g.scale = r;
        g.visible = w->isVisible();
        g.minimized = w->isMinimized();
        return g;
      },
      fail(AppError::framework("the program is closing")));
}

Status Shell::resize(std::string_view label, int32_t width, int32_t height) {
  return on_gui<Status>(
      [this, l = std::string(label), width, height]() -> Status {
        PageWindow* w = window(l);
        if (!w) return fail(no_window(l));
        w->resize(width, height);
        return {};
      },
      fail(AppError::framework("the program is closing")));
}

bool Shell::request_save(std::string_view label, std::chrono::milliseconds limit) {
  if (closing_.load()) return false;
  auto answered = std::make_shared<std::promise<bool>>();
  auto result = answered->get_future();
  auto once = std::make_shared<std::once_flag>();
  auto answer = [answered, once](bool ok) { std::call_once(*once, [&] { answered->set_value(ok); }); };
  QMetaObject::invokeMethod(
      this,
      [this, l = std::string(label), answer] {
        PageWindow* w = window(l);
        if (!w) return answer(false);
        w->bridge()->request_save([answer] { answer(true); });
      },
      Qt::QueuedConnection);
  if (QThread::currentThread() == thread()) return false;  // the GUI thread cannot wait for itself
  return result.wait_for(limit) == std::future_status::ready && result.get();
}

}  // namespace nilora::shell
