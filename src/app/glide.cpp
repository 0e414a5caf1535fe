// QtDesktop's glides: a movement's frames sent to the X server straight from
// the mover's thread, and Qt told once, where the glide ends.
#include "qt_desktop.h"

#include <QThread>
#include <QTimer>

#include <mutex>

#ifdef NILORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "gui_gate.h"
#include "page_window.h"
#include "screens.h"

namespace nilora::shell {

std::optional<Status> QtDesktop::glide_to(WindowPoint to) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || QThread::currentThread() == thread()) return std::nullopt;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  std::unique_lock lock(mutex_);
  if (gate_.stage() == Stage::ended) return fail(closing());
  if (!glide_.active) {
    lock.unlock();
    // One trip to the GUI thread per glide: the window, if it can glide (a
    // shown frameless window, whose client area is where the window stands).
    const bool begun = gate_.call<bool>(
        this,
        [this] {
          PageWindow* w = pet_();
          if (!w || !w->isVisible() || !w->frameless() || !w->windowHandle()) return false;
          const qreal r = ratio_of(w->screen());
          const QSize size(qRound(w->width() * r), qRound(w->height() * r));
          if (size.width() <= 0 || size.height() <= 0 || size.width() > 0xffff || size.height() > 0xffff) return false;
          std::lock_guard held(mutex_);
          glide_ = Glide{};
          glide_.active = true;
          glide_.window = static_cast<uint32_t>(w->winId());
          glide_.width = static_cast<uint16_t>(size.width());
          glide_.height = static_cast<uint16_t>(size.height());
          glide_.place = physical_place(*w);
          glide_.size = physical_size(*w);
          glide_.scale = static_cast<double>(r);
          glide_.last = std::chrono::steady_clock::now();
          glide_timer_->start();
          return true;
        },
        false);
    if (!begun) return std::nullopt;
    lock.lock();
    // Ended meanwhile (closing, or another report): Qt moves it this time.
    if (!glide_.active)
      return gate_.stage() == Stage::ended ? std::optional<Status>(fail(closing())) : std::nullopt;
  }
  // Known before it is sent, so its report is recognised whenever it comes.
  glide_.sent[glide_.count++ % glide_.sent.size()] = to;
  glide_.place = to;
  glide_.last = std::chrono::steady_clock::now();
  const uint32_t window = glide_.window;
  const WindowSize size{glide_.width, glide_.height};
  lock.unlock();
  if (move_beyond_work_area(window, to, size)) return Status{};
  const uint32_t values[] = {static_cast<uint32_t>(to.x), static_cast<uint32_t>(to.y)};
  xcb_configure_window(c, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
  xcb_flush(c);
  return Status{};
#else
  (void)to;
  return std::nullopt;
#endif
}

void QtDesktop::movement_over() {
  {
    std::lock_guard lock(mutex_);
    if (!glide_.active) return;
  }
  // Posted, never waited for: the mover may hold the move lock.
  QMetaObject::invokeMethod(
      this,
      [this] {
        {
          std::lock_guard lock(mutex_);
          if (!glide_.active) return;
        }
        end_glide();
      },
      Qt::QueuedConnection);
}

void QtDesktop::end_glide() {
  std::optional<WindowPoint> place;
  {
    std::lock_guard lock(mutex_);
    if (glide_.active) place = glide_.place;
    glide_.active = false;
  }
  if (glide_timer_) glide_timer_->stop();
  if (!place) return;
  // The X server has the window there already; Qt's record (and the web
  // view's idea of its place on the screen) catch up in one change.
  if (PageWindow* w = pet_()) w->place_client_area(to_logical(QPoint(place->x, place->y)), w->asked_size());
}

}  // namespace nilora::shell
