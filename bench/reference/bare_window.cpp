// The reference for bench/pet-render: a bare web-engine window with a still
// page, made the way the pet window is made (same engine switches, a
// transparent frameless tool window on top, the same size), so that what the
// pet costs beyond it is the pet page's own doing.
//
//   nilora-bare-window

#include <QApplication>
#include <QScreen>
#include <QWebEngineView>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr char kStillPage[] = R"(<!doctype html>
<html><head><meta charset="utf-8"><style>
  html, body { margin: 0; background: transparent; font: 14px sans-serif; }
  .box { position: absolute; left: 70px; bottom: 10px; width: 140px; height: 160px;
         border-radius: 40px; background: #f0ede7; box-shadow: 0 4px 10px rgba(0,0,0,.2); }
  .screen { margin: 18px; height: 80px; border-radius: 24px; background: #1c2830; }
</style></head>
<body><div class="box"><div class="screen"></div></div></body></html>)";

// The same start-up marks as the program's (NILORA_STARTUP_MARKS), for
// bench/startup's side-by-side steps.
void mark(const char* name) {
  static const bool marking = std::getenv("NILORA_STARTUP_MARKS") != nullptr;
  if (!marking) return;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::fprintf(stderr, "startup-mark %s %.3f\n", name, std::chrono::duration<double, std::milli>(now).count());
}

}  // namespace

int main(int argc, char** argv) {
  mark("main");
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--process-per-site"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --process-per-site").trimmed());
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (!qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication app(argc, argv);
  mark("app-object");

  QWebEngineView view;
  mark("web-view");
  view.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint | Qt::WindowStaysOnTopHint);
  view.setAttribute(Qt::WA_ShowWithoutActivating);
  view.setAttribute(Qt::WA_TranslucentBackground);
  view.page()->setBackgroundColor(Qt::transparent);
  view.setFixedSize(280, 340);
  view.setHtml(QString::fromUtf8(kStillPage));
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect area = s->availableGeometry();
    view.move(area.left() + 200, area.bottom() - 340 - 2);
  }
  mark("page-set");
  view.show();
  return app.exec();
}
