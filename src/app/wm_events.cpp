// QtDesktop's hearing of the X server's and the window manager's reports:
// RandR's changes of the screen, the docks that come, go or change their
// struts, the root window's children, the active window's changes and the
// ConfigureNotify of a glide's moves.
#include "qt_desktop.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <mutex>

#ifdef NILORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include "screens.h"
#include "x11_screen.h"

namespace nilora::shell {

namespace {

// The docks are looked at once more this long after a change.
constexpr int kDocksLookAgainMs = 300;

}  // namespace

void QtDesktop::on_docks_change(std::function<void()> callback) {
  on_docks_change_ = nullptr;
  check_docks();
  on_docks_change_ = std::move(callback);
}

void QtDesktop::check_screen_size() {
  const auto size = x11_screen_size();
  if (!size || size == screen_size_) return;
  screen_size_ = size;
  qt_behind_screen_size();
  if (on_screen_resize_) on_screen_resize_();
}

void QtDesktop::docks_may_have_changed() {
  if (!on_docks_change_ || !dock_timer_) return;
  // A dock's program can make its window anew (i3bar does for every change
  // of its mode or of the screens): looked at once the burst is over, not in
  // the gap between the old window and the new.
  dock_timer_->start();
}

void QtDesktop::root_child_changed(uint8_t kind, uint32_t window) {
#ifdef NILORA_HAVE_XCB
  // A map among the root window's children may be a new dock (or a dock's
  // new frame); an unmap or an end matters when it is one of the docks'.
  if (kind == XCB_MAP_NOTIFY ||
      ((kind == XCB_UNMAP_NOTIFY || kind == XCB_DESTROY_NOTIFY) &&
       std::binary_search(docks_.begin(), docks_.end(), window)))
    docks_may_have_changed();
  // A new top-level window of another program's may become a dock once it
  // has its struts, which its program may set after the map (i3bar makes
  // its window anew for each screen change): they are heard on it. Only
  // where the docks' room is read (X11).
  if (kind == XCB_CREATE_NOTIFY && on_docks_change_ && !ours(window) &&
      std::any_of(dock_areas_.begin(), dock_areas_.end(), [](const auto& a) { return a.has_value(); })) {
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(static_cast<xcb_connection_t*>(xcb_), window, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(static_cast<xcb_connection_t*>(xcb_));
  }
#else
  (void)kind;
  (void)window;
#endif
}

void QtDesktop::check_docks() {
#ifdef NILORA_HAVE_XCB
  if (!xcb_) return;
  std::vector<unsigned long> found;
  std::vector<std::optional<Rect>> areas;
  for (QScreen* s : QGuiApplication::screens())
    areas.push_back(x11_work_area(screen_bounds(s), &found));
  std::vector<uint32_t> docks(found.begin(), found.end());
  std::sort(docks.begin(), docks.end());
  docks.erase(std::unique(docks.begin(), docks.end()), docks.end());
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  for (uint32_t w : docks) {
    // A dock's own strut changes and its unmap inside a frame are heard on
    // it: another client's window, where this connection's event mask is its
    // own (a window of ours keeps Qt's; the watched active window keeps the
    // mask it is watched with, which hears as much).
    if (ours(w) || w == watched_ || std::binary_search(docks_.begin(), docks_.end(), w)) continue;
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &mask);
  }
  xcb_flush(c);
  // Other docks than before count as a change also when they leave the same
  // room: a settle during the burst (the pet's own, which reads the docks
  // itself) may have found the room of a moment in between, such as none
  // while a dock was made anew (i3bar makes its window anew for each change
  // of its mode and of the screen, and a hide and a dock can come in one
  // burst).
  const bool changed = areas != dock_areas_ || docks != docks_;
  docks_ = std::move(docks);
  dock_areas_ = std::move(areas);
  if (!changed || !on_docks_change_) return;
  on_docks_change_();
  // Looked at once more a moment later: a dock mapped by its window manager
  // between this look and the event mask asked of it above tells nothing.
  QTimer::singleShot(kDocksLookAgainMs, this, [this] { docks_may_have_changed(); });
#endif
}

bool QtDesktop::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
#ifdef NILORA_HAVE_XCB
  if (type != "xcb_generic_event_t") return false;
  auto* event = static_cast<xcb_generic_event_t*>(message);
  const uint8_t kind = event->response_type & 0x7f;
  // RandR's screen change and its notify of a monitor's change: the size is
  // looked at once the burst of them has been handled (Qt goes on with them).
  if (randr_first_event_ && (kind == randr_first_event_ || kind == randr_first_event_ + 1) && screen_timer_) {
    screen_timer_->start();
    if (on_screen_report_) on_screen_report_();
  }
  // The root window's children's comings and goings, where Qt's connection
  // hears them (and a dock's own unmap and end, heard on the dock). The
  // three carry the event's and the window's ids at the same places.
  if (kind == XCB_MAP_NOTIFY || kind == XCB_UNMAP_NOTIFY || kind == XCB_DESTROY_NOTIFY)
    root_child_changed(kind, reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
  if (kind == XCB_CREATE_NOTIFY && reinterpret_cast<xcb_create_notify_event_t*>(event)->parent == root_)
    root_child_changed(kind, reinterpret_cast<xcb_create_notify_event_t*>(event)->window);
  // Reports of the root window's children that Qt never asked for are not
  // handed to it.
  if ((kind == XCB_MAP_NOTIFY || kind == XCB_UNMAP_NOTIFY || kind == XCB_DESTROY_NOTIFY ||
       kind == XCB_CONFIGURE_NOTIFY || kind == XCB_CREATE_NOTIFY || kind == XCB_REPARENT_NOTIFY ||
       kind == XCB_GRAVITY_NOTIFY || kind == XCB_CIRCULATE_NOTIFY) &&
      !qt_hears_root_children_) {
    // Each carries the window it was reported to right after the sequence
    // number (CreateNotify its parent).
    const uint32_t to = reinterpret_cast<xcb_map_notify_event_t*>(event)->event;
    const uint32_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
    if (to == root_ && window != root_) return true;
  }
  if (kind == XCB_PROPERTY_NOTIFY) {
    auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
    if (changed->atom && (changed->atom == net_wm_strut_ || changed->atom == net_wm_strut_partial_))
      docks_may_have_changed();
    if (changed->window == root_ && changed->atom == net_workarea_ && net_workarea_) {
      const auto area = x11_published_work_area();
      std::lock_guard lock(mutex_);
      published_area_ = area;
    }
    if (changed->window == root_ && changed->atom == net_active_window_ && net_active_window_) {
      const uint32_t active = active_window();
      if (active && !(not_user_work_ && not_user_work_(active))) user_work_ = active;
      keep_hearing_fullscreen(watched_, active);
      watch_active_window(active);
      if (on_active_change_) on_active_change_();
      turned_from_desk(active);
    } else if (changed->window == watched_ && watched_ && changed->atom == net_wm_state_ && net_wm_state_) {
      if (on_active_change_) on_active_change_();
    } else if (changed->window == left_fullscreen_ && left_fullscreen_ && changed->atom == net_wm_state_ &&
               net_wm_state_) {
      if (!has_state(left_fullscreen_, net_wm_state_fullscreen_)) stop_hearing_fullscreen();
      if (on_active_change_) on_active_change_();
    } else if (changed->window == root_ && changed->atom == net_showing_desktop_ && net_showing_desktop_) {
      if (!showing_desktop() && on_desktop_left_) on_desktop_left_();
    }
    // Also when the window is the watched one (the pet, once the user
    // pressed it).
    if (changed->atom == net_wm_state_ && net_wm_state_ && changed->state == XCB_PROPERTY_NEW_VALUE &&
        ours(changed->window))
      drop_attention(changed->window);
    return false;
  }
  if (kind == XCB_DESTROY_NOTIFY || kind == XCB_UNMAP_NOTIFY) {
    // Both events carry the window at the same place.
    const uint32_t gone = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
    if (gone == watched_ && watched_) {
      // A destroyed window is not watched any more: its id may be reused.
      if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) watched_ = 0;
      if (on_active_change_) on_active_change_();
    }
    if (gone == left_fullscreen_ && left_fullscreen_) {
      if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY) left_fullscreen_ = 0;
      stop_hearing_fullscreen();
      if (on_active_change_) on_active_change_();
    }
    return false;
  }
  // The active window shown again after it was named active (icewm
  // activates a window the desktop's showing minimized before it maps it).
  if (kind == XCB_MAP_NOTIFY && watched_ && reinterpret_cast<xcb_map_notify_event_t*>(event)->window == watched_)
    turned_from_desk(watched_);
  if (kind != XCB_CONFIGURE_NOTIFY) return false;
  auto* moved = reinterpret_cast<xcb_configure_notify_event_t*>(event);
  std::lock_guard lock(mutex_);
  if (!glide_.active || moved->window != glide_.window) return false;
  // The window manager's report (sent, in screen coordinates) or the X
  // server's own (the window's place in its parent, the screen when there is
  // no frame) of one of the glide's moves.
  if (moved->width == glide_.width && moved->height == glide_.height) {
    const size_t n = std::min(glide_.count, glide_.sent.size());
    for (size_t i = 0; i < n; ++i)
      if (glide_.sent[i].x == moved->x && glide_.sent[i].y == moved->y) return true;
  }
  // Someone else moved or resized the window: Qt takes it from here.
  glide_.active = false;
#else
  (void)type;
  (void)message;
#endif
  return false;
}

}  // namespace nilora::shell
