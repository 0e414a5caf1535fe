// The screens, their scales and the conversions between Qt's
// device-independent pixels and physical ones; each screen's bounds and work
// area.
#include "screens.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "page_window.h"
#include "x11_screen.h"

namespace nilora::shell {

namespace {

// Whether the X screen changed its size since Qt's screens last had it.
std::atomic<bool> behind_screen_size{false};

Rect bounds_of(const QtScreen& s) {
  // Qt learns a new size of the screen from the X server's RandR reports in
  // its own time, and may miss one. A single monitor at the screen's corner
  // is then the X screen, whose size the X server answers now. Only then: a
  // monitor can be smaller than the X screen (one of two left after the
  // other was unplugged, where the screen keeps its size).
  if (s.geometry.x == 0 && s.geometry.y == 0 && s.alone && behind_screen_size.load())
    if (auto size = x11_screen_size()) {
      const Rect screen{0, 0, size->width(), size->height()};
      if (s.geometry == screen) behind_screen_size = false;
      return screen;
    }
  return s.geometry;
}

Rect work_area_within(const QtScreen& s, const Rect& bounds) {
  // On X11 the program reads the work area itself: Qt's is the window
  // manager's published one cut to the screen it knows, which is one area
  // for the whole X screen however many monitors it has (with a panel on
  // one of two, Qt gives both their whole height), and can be an older size.
  if (auto area = x11_work_area(bounds)) return *area;
  return s.available;
}

}  // namespace

qreal ratio_of(QScreen* screen) {
  const qreal r = screen ? screen->devicePixelRatio() : 1.0;
  return r > 0 && std::isfinite(r) ? r : 1.0;
}

QtScreen qt_screen(QScreen* s) {
  const qreal hz = s->refreshRate();
  return QtScreen{to_physical(s, s->geometry()), to_physical(s, s->availableGeometry()), ratio_of(s),
                  hz > 0 && std::isfinite(hz) ? hz : 60.0, s == QGuiApplication::primaryScreen(),
                  QGuiApplication::screens().size() == 1};
}

Screen screen_from(const QtScreen& s) {
  Screen out;
  // The bounds are asked of the X server once, for the work area too.
  out.bounds = bounds_of(s);
  out.work_area = work_area_within(s, out.bounds);
  out.scale = s.scale;
  out.refresh = s.refresh;
  out.primary = s.primary;
  return out;
}

void qt_behind_screen_size() { behind_screen_size = true; }

QPoint to_physical(QScreen* screen, QPoint logical) {
  const qreal r = ratio_of(screen);
  const QPoint o = screen ? screen->geometry().topLeft() : QPoint();
  return o + QPoint(qRound((logical.x() - o.x()) * r), qRound((logical.y() - o.y()) * r));
}

Rect to_physical(QScreen* screen, const QRect& logical) {
  const QPoint tl = to_physical(screen, logical.topLeft());
  const QPoint br = to_physical(screen, logical.topLeft() + QPoint(logical.width(), logical.height()));
  return Rect{tl.x(), tl.y(), br.x() - tl.x(), br.y() - tl.y()};
}

Rect screen_bounds(QScreen* s) { return bounds_of(qt_screen(s)); }

Rect work_area_of(QScreen* s) {
  const QtScreen facts = qt_screen(s);
  return work_area_within(facts, bounds_of(facts));
}

Rect kept_inside(Rect r, const Rect& a) {
  r.x = std::max(a.x, std::min(r.x, static_cast<int32_t>(int64_t{a.x} + a.width - r.width)));
  r.y = std::max(a.y, std::min(r.y, static_cast<int32_t>(int64_t{a.y} + a.height - r.height)));
  return r;
}

QScreen* screen_at_physical(QPoint p) {
  for (QScreen* s : QGuiApplication::screens()) {
    const Rect b = to_physical(s, s->geometry());
    if (p.x() >= b.x && p.x() - b.x < b.width && p.y() >= b.y && p.y() - b.y < b.height) return s;
  }
  return QGuiApplication::primaryScreen();
}

QPoint to_logical(QPoint physical) {
  QScreen* s = screen_at_physical(physical);
  const qreal r = ratio_of(s);
  const QPoint o = s ? s->geometry().topLeft() : QPoint();
  return o + QPoint(qRound((physical.x() - o.x()) / r), qRound((physical.y() - o.y()) / r));
}

WindowPoint physical_place(const PageWindow& w) {
  const QPoint p = to_physical(w.screen(), w.place());
  return WindowPoint{p.x(), p.y()};
}

WindowSize physical_size(const PageWindow& w) {
  const Rect r = to_physical(w.screen(), QRect(w.geometry().topLeft(), w.asked_size()));
  return WindowSize{r.width, r.height};
}

}  // namespace nilora::shell
