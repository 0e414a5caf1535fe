// The shell's half of the workspace window: found and made, or turned, in one
// GUI-thread step; closed for good.
#include "workspace_window.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "shell.h"
#include "x11_window.h"

namespace nilora::shell {

namespace {

// The window at most the work area's size, its least size too (at large
// display scaling the work area can be smaller than it), centred there with
// its frame, title bar and all, inside.
void fit_on_area(QWidget* window, const QRect& area, const QMargins& frame) {
  const QSize room = area.size().shrunkBy(frame);
  window->setMinimumSize(window->minimumSize().boundedTo(room));
  const QSize size = window->size().boundedTo(room);
  QRect outer(QPoint(), size.grownBy(frame));
  outer.moveCenter(area.center());
  outer.moveTopLeft(QPoint(std::max(outer.left(), area.left()), std::max(outer.top(), area.top())));
  window->setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size));
}

// The frame is known only once the window manager has put one around the
// shown window, which it does before the window is first exposed; the window
// is then fitted again, frame and all, where the frame sticks out.
class FitOnceFramed : public QObject {
 public:
  FitOnceFramed(QWidget* window, QRect area) : QObject(window), window_(window), area_(area) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Show && window_->windowHandle()) {
      window_->windowHandle()->installEventFilter(this);
    } else if (watched == window_->windowHandle() && event->type() == QEvent::Expose) {
      QWindow* native = window_->windowHandle();
      const qreal ratio = native->devicePixelRatio();
      QMargins frame = native->frameMargins();
      if (auto extents = x11_frame_extents(native); extents && ratio > 0)
        frame = QMargins(qRound(extents->left() / ratio), qRound(extents->top() / ratio),
                         qRound(extents->right() / ratio), qRound(extents->bottom() / ratio));
      if (frame.isNull()) return false;
      window_->removeEventFilter(this);
      native->removeEventFilter(this);
      deleteLater();
      if (!area_.contains(window_->geometry().marginsAdded(frame))) fit_on_area(window_, area_, frame);
    }
    return false;
  }

 private:
  QWidget* window_;
  QRect area_;
};

}  // namespace

void centre_window(QWidget* window) {
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
  fit_on_area(window, area, frame);
  if (frame.isNull()) new FitOnceFramed(window, area);
}

namespace {

// Only a plain page word reaches the page's script; the core sends no other.
bool plain_word(std::string_view word) {
  if (word.empty() || word.size() > 32) return false;
  for (char c : word)
    if (c < 'a' || c > 'z') return false;
  return true;
}

}  // namespace

Status Shell::open_or_turn(const PageWindowSpec& spec, std::string_view fragment) {
  if (!plain_word(fragment)) return fail(AppError::framework("not a page name"));
  return on_gui<Status>(
      [this, &spec, word = QString::fromUtf8(fragment.data(), static_cast<qsizetype>(fragment.size()))]() -> Status {
        PageWindow* w = window(spec.label);
        // Still on the GUI thread, so nothing can make the window meanwhile.
        if (!w) return create(spec);
        w->page()->runJavaScript(QStringLiteral("window.location.hash = '%1'").arg(word));
        if (w->isMinimized()) w->showNormal();
        w->show();
        w->raise();
        w->activateWindow();
        return {};
      },
      fail(AppError::framework("the program is closing")));
}

void Shell::forget_window(const std::string& label) {
  {
    std::lock_guard lock(visible_mutex_);
    visible_.erase(label);
  }
  const auto it = windows_.find(label);
  if (it == windows_.end()) return;
  PageWindow* w = it->second;
  windows_.erase(it);
  w->on_visibility({});
  w->deleteLater();
}

}  // namespace nilora::shell
