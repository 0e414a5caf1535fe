// QtDesktop's watch of the active window: which window the user works in,
// its full screen heard, the desktop shown and left, the focus given back to
// the user's window, and the attention marks taken off ours.
#include "qt_desktop.h"

#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#ifdef NILORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace nilora::shell {

uint32_t QtDesktop::active_window() {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !net_active_window_) return 0;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  auto* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root_, net_active_window_, XCB_ATOM_WINDOW, 0, 1), nullptr);
  if (!reply) return 0;
  uint32_t window = 0;
  if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    window = *static_cast<uint32_t*>(xcb_get_property_value(reply));
  std::free(reply);
  return window;
#else
  return 0;
#endif
}

void QtDesktop::watch_active_window(uint32_t window) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || window == watched_) return;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  // Another client's window: this connection's own event mask on it, which
  // no one else's changes. A window of this connection's (Qt's own) keeps
  // the mask Qt chose; its states are ours anyway. A window that is gone
  // meanwhile only answers an error, which nothing waits for.
  // Its end is heard too: a window manager left with nothing to focus may
  // keep naming a closed window active (openbox does), so a full-screen
  // window that closes would otherwise change nothing the program hears.
  const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
  const uint32_t property = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  if (watched_ && !ours(watched_) && watched_ != left_fullscreen_)
    xcb_change_window_attributes(c, watched_, XCB_CW_EVENT_MASK, &none);
  watched_ = window;
  if (watched_ && !ours(watched_)) xcb_change_window_attributes(c, watched_, XCB_CW_EVENT_MASK, &property);
  xcb_flush(c);
#else
  (void)window;
#endif
}

bool QtDesktop::has_input_focus(uint32_t window) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !window) return false;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (!reply) return false;
  const bool ours = reply->focus == window;
  std::free(reply);
  return ours;
#else
  (void)window;
  return false;
#endif
}

bool QtDesktop::is_active(uint32_t window) { return window != 0 && active_window() == window; }

void QtDesktop::give_focus_back() {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !user_work_) return;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  // Gone, or on another desktop (its frame unmapped): the window manager's
  // own choice stands.
  auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, user_work_), nullptr);
  if (!attrs) return;
  const bool viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attrs);
  if (!viewable) return;
  // Sent for the user (2), whose own act (closing our window) this
  // completes: window managers honour such a request without weighing
  // timestamps.
  tell_window_manager(user_work_, net_active_window_, {2, XCB_CURRENT_TIME, 0, 0, 0});
#endif
}

void QtDesktop::drop_attention(uint32_t window, int tries) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !net_wm_state_ || !net_wm_state_demands_attention_) return;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  if (!has_state(window, net_wm_state_demands_attention_)) return;
  // Only a window on the screen: the window manager answers the message for
  // a window it manages, and one that is hidden or on its way to a map is
  // left alone (a window manager that takes a message for a window it is
  // still setting up may place or map it anew). The mark stays on such a
  // window until its next change after the map.
  auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!attrs) return;
  const bool viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE && !attrs->override_redirect;
  const bool framing = attrs->map_state == XCB_MAP_STATE_UNVIEWABLE;
  std::free(attrs);
  if (!viewable) {
    // Marked as it was being put into its frame, which then shows it:
    // looked at again, for no change of the states may follow.
    if (framing && tries > 0)
      QTimer::singleShot(100, this, [this, window, tries] { drop_attention(window, tries - 1); });
    return;
  }
  // None of the program's windows asks for attention (its bubbles speak for
  // it): the mark a window manager puts on a window it shows without the
  // focus (kwin at start and after full screen, icewm on a window shown
  // again after the desktop was shown) is asked away, as EWMH has a client
  // change the states of its mapped window. The property itself is the
  // window manager's.
  // _NET_WM_STATE_REMOVE, from a normal application.
  tell_window_manager(window, net_wm_state_, {0, net_wm_state_demands_attention_, 0, 1, 0});
#else
  (void)window;
#endif
}

bool QtDesktop::showing_desktop() {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !net_showing_desktop_) return false;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  auto* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, root_, net_showing_desktop_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
  if (!reply) return false;
  bool on = false;
  if (reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
    on = *static_cast<uint32_t*>(xcb_get_property_value(reply)) != 0;
  std::free(reply);
  return on;
#else
  return false;
#endif
}

bool QtDesktop::user_window_in_view(uint32_t window) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !window || ours(window)) return false;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  auto* attrs = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  if (!attrs) return false;
  const bool viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attrs);
  return viewable;
#else
  (void)window;
  return false;
#endif
}

bool QtDesktop::desk_left() { return !showing_desktop() || user_window_in_view(active_window()); }

void QtDesktop::turned_from_desk(uint32_t active) {
  // A window manager that goes on showing the desktop while the user works
  // in a window they turned to (icewm) would otherwise keep Nilo and the
  // notes away until the desktop is shown and left once more.
  if (on_desktop_left_ && showing_desktop() && user_window_in_view(active)) on_desktop_left_();
}

bool QtDesktop::has_state(uint32_t window, uint32_t state) {
#ifdef NILORA_HAVE_XCB
  if (!xcb_ || !window || !net_wm_state_ || !state) return false;
  auto* c = static_cast<xcb_connection_t*>(xcb_);
  auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, net_wm_state_, XCB_ATOM_ATOM, 0, 64), nullptr);
  if (!reply) return false;
  bool has = false;
  if (reply->format == 32) {
    const auto* atoms = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    const int n = xcb_get_property_value_length(reply) / 4;
    has = std::find(atoms, atoms + n, state) != atoms + n;
  }
  std::free(reply);
  return has;
#else
  (void)window;
  (void)state;
  return false;
#endif
}

void QtDesktop::keep_hearing_fullscreen(uint32_t before, uint32_t active) {
  // Heard as the active window from now on.
  if (active == left_fullscreen_) left_fullscreen_ = 0;
  if (!before || before == active || before == left_fullscreen_ || ours(before) ||
      !has_state(before, net_wm_state_fullscreen_))
    return;
  // A full-screen window still showing hides Nilo while no window is active
  // (the user clicked the bare desk of another monitor); its end of full
  // screen is heard on it, as it was while it was active.
  stop_hearing_fullscreen();
  left_fullscreen_ = before;
}

void QtDesktop::stop_hearing_fullscreen() {
#ifdef NILORA_HAVE_XCB
  if (xcb_ && left_fullscreen_ && left_fullscreen_ != watched_ && !ours(left_fullscreen_)) {
    auto* c = static_cast<xcb_connection_t*>(xcb_);
    const uint32_t none = XCB_EVENT_MASK_NO_EVENT;
    xcb_change_window_attributes(c, left_fullscreen_, XCB_CW_EVENT_MASK, &none);
    xcb_flush(c);
  }
#endif
  left_fullscreen_ = 0;
}

}  // namespace nilora::shell
