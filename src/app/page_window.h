#pragma once
// A window showing one of our own pages with its bridge. Its page may load
// only our own origin: every other navigation and every new window is refused.

#include <QWebEnginePage>
#include <QWebEngineView>

#include "page_bridge.h"

class QWebChannel;
class QWebEngineProfile;

namespace nilora::shell {

class GuardedPage final : public QWebEnginePage {
  Q_OBJECT
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

struct WindowOptions {
  QString label;
  QString page;  // "pet.html", "settings.html#general", ...
  QString title;
  int width = 800;
  int height = 600;
  bool transparent = false;
  bool frameless = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool resizable = true;
};

class PageWindow final : public QWebEngineView {
  Q_OBJECT
 public:
  PageWindow(QWebEngineProfile* profile, const WindowOptions& options, PageBridge::Dispatch dispatch);
  ~PageWindow() override;

  const QString& label() const { return label_; }
  PageBridge* bridge() const { return bridge_; }

  // Shows without taking the focus from the window the user works in.
  void show_passive();
  // Told of every change of visibility, also the user's own (closing).
  void on_visibility(std::function<void(bool)> callback) { on_visibility_ = std::move(callback); }
  // Told of every move of the window, also the user's own (dragging).
  void on_moved(std::function<void()> callback) { on_moved_ = std::move(callback); }

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  QString label_;
  GuardedPage* page_;
  QWebChannel* channel_;
  PageBridge* bridge_;
  std::function<void(bool)> on_visibility_;
  std::function<void()> on_moved_;
  bool skip_taskbar_ = false;
};

}  // namespace nilora::shell
