#include "workspace_window.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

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

}  // namespace nilora::shell
