#include "run.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLoggingCategory>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app_scheme.h"
#include "exit_hook.h"
#include "quit_signals.h"
#include "shell.h"
#include "single_instance.h"
#include "software_drawing.h"
#include "startup_marks.h"
#include "x_display.h"
#include "platform/linux/desktop_idle.h"
#include "storage/folder_lock.h"

namespace nilora::shell {

namespace {

constexpr char kIdentifier[] = "com.tarnwell.app";

std::filesystem::path folder(QStandardPaths::StandardLocation where) {
  const QString path = QStandardPaths::writableLocation(where);
  return path.isEmpty() ? std::filesystem::path() : std::filesystem::path(path.toStdString());
}

// GL_RENDERER of the GL Qt would compose the web views with, or nothing
// when Qt can make no GL context. Asked of the context Qt already made for
// sharing, so no second GL driver instance (and its threads) is started.
std::optional<QString> gl_renderer() {
  QOpenGLContext own;
  QOpenGLContext* context = QOpenGLContext::globalShareContext();
  if (!context) {
    if (!own.create()) return std::nullopt;
    context = &own;
  }
  QOffscreenSurface surface(nullptr);
  surface.setFormat(context->format());
  surface.create();
  if (!surface.isValid() || !context->makeCurrent(&surface)) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
  std::optional<QString> renderer = QString::fromLatin1(name ? name : "");
  context->doneCurrent();
  return renderer;
}

// Must run after the application object exists (Qt's GL is set up then) and
// before the web engine starts, which reads the choice to decide whether it
// may hand Qt GL frames at all.
void choose_frame_drawing(const QByteArray& user_flags) {
  const bool backend_chosen = !qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") ||
                              !qEnvironmentVariableIsEmpty("QMLSCENE_DEVICE") ||
                              !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND");
  if (backend_chosen) return;
  const auto renderer = gl_renderer();
  const QByteArray name = renderer ? renderer->toLatin1() : QByteArray();
  const std::optional<std::string_view> seen =
      renderer ? std::optional<std::string_view>(std::string_view(name.constData(), name.size())) : std::nullopt;
  if (draw_frames_in_software(seen, std::string_view(user_flags.constData(), user_flags.size()), backend_chosen))
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

// Qt connects to the session bus on the GUI thread, with no time limit, the
// first time it needs it (its accessibility bridge as the first window
// shows, its tray and desktop themes): a bus that takes the connection and
// never answers would hold the program before its first window, and its end
// with it. So the bus is asked first, within a limit; when it does not
// answer, Qt's first connection is made to an address that fails at once.
// Qt keeps that outcome for the whole run and goes on as where no bus runs;
// the real address is put back for the programs this one starts.
void keep_qt_off_a_silent_bus() {
  if (ask_session_bus(std::chrono::milliseconds(DesktopIdle::kConnectLimitMs)) != SessionBusAnswer::silent) return;
  const std::optional<std::string> address = session_bus_address();
  const bool was_set = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray was = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  // A transport no D-Bus library knows: refused without a connection attempt.
  qputenv("DBUS_SESSION_BUS_ADDRESS", "nilora-no-bus:");
  QDBusConnection::sessionBus();
  if (was_set)
    qputenv("DBUS_SESSION_BUS_ADDRESS", was);
  else
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  std::fprintf(stderr, "session bus: no answer at %s within %u ms; starting without it, as where no bus runs\n",
               address ? address->c_str() : "", DesktopIdle::kConnectLimitMs);
}

}  // namespace

int run(int argc, char** argv) {
  // Nilo stands on the screen's floor and places its own window, which only
  // an X server allows: the program runs on X11 (XWayland included) whatever
  // platform the environment names (some Wayland sessions name wayland for
  // every program), and without an X server it ends with a sentence, where
  // the toolkit would end the process with an abort and a core dump.
  const QByteArray display = qgetenv("DISPLAY");
  std::optional<XDisplayProbe> x_probe;
  if (!display.isEmpty()) x_probe.emplace();
  if (!x_probe || !x_probe->answered()) {
    if (!display.isEmpty())
      std::fprintf(stderr, "Nilora needs an X server to show Nilo, and none answers at DISPLAY %s: start it from your desktop.\n",
                   display.constData());
    else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
      std::fprintf(stderr,
                   "Nilora needs an X server to stand Nilo on your screen, and this Wayland session has none "
                   "(DISPLAY is not set): turn on XWayland, or sign in to an X11 session.\n");
    else
      std::fprintf(stderr, "Nilora needs an X server to show Nilo (DISPLAY is not set): start it from your desktop.\n");
    return 1;
  }
  // Options given to the xcb platform ("xcb:...") are kept.
  if (const QByteArray platform = qgetenv("QT_QPA_PLATFORM"); platform != "xcb" && !platform.startsWith("xcb:"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  // The web engine prints its whole set-up on every start (GL type, every
  // start parameter); standard error keeps to the program's own sentences
  // unless the user's own QT_LOGGING_RULES, which win over these, ask for it.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.debug=false\nqt.webenginecontext.info=false"));
  init_startup_marks();
  startup_mark("main");
  register_app_scheme();
  // All our pages are one site: one renderer process serves the pet and
  // every sticky note, instead of one each (eight sticky notes would
  // otherwise add eight renderers' memory).
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--process-per-site"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --process-per-site").trimmed());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  keep_qt_off_a_silent_bus();
  startup_mark("session-bus");
  QApplication qapp(argc, argv);
  x_probe.reset();
  startup_mark("app-object");
  choose_frame_drawing(flags);
  startup_mark("frame-drawing");
  // The identifier names the application for the system while the web
  // engine sets up its storage (so what it writes before it is told our
  // folder lands inside our data folder too); the product name follows below.
  QCoreApplication::setApplicationName(QString::fromLatin1(kIdentifier));
  QCoreApplication::setApplicationVersion(QStringLiteral("0.1.0"));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kIdentifier));
  // Closing the pet window does not end the program; quitting does.
  qapp.setQuitOnLastWindowClosed(false);

  // A second launch hands over and ends here, before any data is touched.
  SingleInstance single;
  if (!single.claim()) return 0;

  AppPaths paths;
  const auto data_home = folder(QStandardPaths::GenericDataLocation);
  if (data_home.empty()) {
    std::fprintf(stderr, "Failed to setup app: no application-data folder\n");
    return 1;
  }
  paths.data_dir = data_home / kIdentifier;
  paths.documents_dir = folder(QStandardPaths::DocumentsLocation);

  // The instance above is per runtime folder; the data folder may still be in
  // use by a process of another session. Show that one's pet when it can be
  // reached, else end before the database is opened.
  auto folder_lock = FolderLock::take(paths.data_dir);
  if (!folder_lock) {
    std::fprintf(stderr, "Failed to setup app: %s\n", folder_lock.error().message().c_str());
    return 1;
  }
  if (!*folder_lock) {
    const QString holder = QString::fromStdString(FolderLock::holder_note(paths.data_dir));
    if (!holder.isEmpty() && holder != single.server_name() && single.hand_off(holder)) return 0;
    std::fprintf(stderr, "Failed to setup app: %s\n", FolderLock::in_use_text(paths.data_dir).c_str());
    return 1;
  }
  if (auto r = (*folder_lock)->set_note(single.server_name().toStdString()); !r)
    std::fprintf(stderr, "single instance: cannot note how to reach this instance: %s\n", r.error().message().c_str());

  startup_mark("folder-lock");
  Shell shell(paths, &**folder_lock);
  single.on_second_instance([&shell](std::function<void()> answered) { shell.on_second_instance(std::move(answered)); });
  quit_on_signals(&shell, [&shell] { shell.store_held_words(); });
  // Losing the X server ends the process from inside the loop below; the
  // hook runs the same ending as the loop's end, with no GUI thread to serve it.
  end_through_on_exit([&shell] { shell.end(GuiThread::gone); });

  // The pet window exists (hidden) and its page loads while setup runs.
  // Window lists and panels name a window by its X class, which the toolkit
  // takes from the application's name when it makes the first window.
  QCoreApplication::setApplicationName(QStringLiteral("Nilora"));
  shell.create_pet_window();
  startup_mark("pet-window");
  shell.start_setup([](std::optional<std::string> failure) {
    if (failure) {
      std::fprintf(stderr, "Failed to setup app: %s\n", failure->c_str());
      QCoreApplication::exit(1);
    }
  });

  const int status = qapp.exec();
  shell.end(GuiThread::serves);
  forget_held_store();
  disarm_exit_hook();
  return status;
}

}  // namespace nilora::shell
