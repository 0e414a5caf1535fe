// Window hints that Qt has no flag for on X11: the states a window keeps
// through its maps, staying above, the focus, and the window's own place and
// frame as the X server has them.
#include "x11_window.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef NILORA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif
#ifdef NILORA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace nilora {

#ifdef NILORA_HAVE_X11
namespace {

// Qt's connection to the X server; none on another platform.
Display* x11_display() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->display() : nullptr;
}

Display* x11_display_of(QWindow* window) {
  if (!window || !window->handle()) return nullptr;
  return x11_display();
}

// The window's desktop when it is on every one.
constexpr unsigned long kAllDesktops = 0xFFFFFFFFul;

// The states the window asks for; `manager` is the running window manager's
// name (window_manager_name), read only for a window off the taskbar.
std::vector<const char*> state_names(const X11MapHints& hints, std::string_view manager) {
  std::vector<const char*> names;
  if (hints.skip_taskbar) {
    names.push_back("_NET_WM_STATE_SKIP_TASKBAR");
    names.push_back("_NET_WM_STATE_SKIP_PAGER");
    // kwin lists a window off the taskbar and the pager in its window
    // switcher (Alt+Tab) too, unless the window's states name kwin's own
    // state for that, which other window managers do not know: it is stated
    // only where kwin runs.
    if (manager == "KWin") names.push_back("_KDE_NET_WM_STATE_SKIP_SWITCHER");
  }
  if (hints.all_desktops) names.push_back("_NET_WM_STATE_STICKY");
  return names;
}

void send_to_window_manager(Display* display, ::Window window, const char* message, long a, long b, long c) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, message, False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = a;
  e.xclient.data.l[1] = b;
  e.xclient.data.l[2] = c;
  e.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

// The values of a 32-bit property of `type` (XA_ATOM, XA_CARDINAL); empty
// when it is not there (or the window is gone).
std::vector<unsigned long> values_of(Display* display, ::Window window, Atom property, Atom type) {
  std::vector<unsigned long> out;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data) {
    if (actual == type && format == 32) {
      const auto* values = reinterpret_cast<const unsigned long*>(data);
      out.assign(values, values + count);
    }
    XFree(data);
  }
  return out;
}

// The name the window manager that runs gives its check window
// (_NET_SUPPORTING_WM_CHECK, EWMH); empty when none is named.
std::string window_manager_name(Display* display) {
  const auto check = values_of(display, DefaultRootWindow(display),
                               XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW);
  if (check.empty()) return {};
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  if (XGetWindowProperty(display, static_cast<::Window>(check.front()), XInternAtom(display, "_NET_WM_NAME", False), 0,
                         16, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    if (type == utf8 && format == 8) name.assign(reinterpret_cast<const char*>(data), count);
    XFree(data);
  }
  return name;
}

// The window manager's name where it matters: for a window off the taskbar,
// which kwin's and icewm's switchers list unless told (a few trips to the X
// server, made only then); empty for any other window.
std::string switcher_manager(Display* display, const X11MapHints& hints) {
  return hints.skip_taskbar ? window_manager_name(display) : std::string();
}

// icewm lists every ordinary window in its window switcher (Alt+Tab) and in
// its window list (Ctrl+Alt+Esc), also one off the taskbar and one that
// takes no focus, unless the window's options say otherwise. It reads no
// property of the window for that; a program gives options for a window it
// is about to map on the root window
// (_ICEWM_WINOPTHINT: "key\0option\0value\0" each), which icewm takes and
// deletes as it changes, and applies them to the next window it manages
// whose WM_CLASS name and role make the key, then forgets them: so they are
// given again before every map. The name and the role make the key of this
// one window, whatever else of the program's maps meanwhile; appended, so
// that two windows shown at once each find their own.
void give_icewm_list_options(Display* display, ::Window id, const std::string& role) {
  XClassHint class_hint{};
  if (!XGetClassHint(display, id, &class_hint)) return;
  std::string hint = class_hint.res_name ? class_hint.res_name : "";
  if (class_hint.res_name) XFree(class_hint.res_name);
  if (class_hint.res_class) XFree(class_hint.res_class);
  if (hint.empty()) return;
  hint += '.';
  hint += role;
  const std::string key = hint;
  hint += std::string_view("\0ignoreQuickSwitch\0" "1\0", 21);
  hint += key;
  hint += std::string_view("\0ignoreWinList\0" "1\0", 17);
  const Atom property = XInternAtom(display, "_ICEWM_WINOPTHINT", False);
  XChangeProperty(display, DefaultRootWindow(display), property, property, 8, PropModeAppend,
                  reinterpret_cast<const unsigned char*>(hint.data()), static_cast<int>(hint.size()));
}

}  // namespace
#endif

void x11_prepare_map(QWindow* window, const X11MapHints& hints) {
#ifdef NILORA_HAVE_X11
  Display* display = x11_display_of(window);
  if (!display) return;
  const auto id = static_cast<::Window>(window->winId());
  const std::string manager = switcher_manager(display, hints);
  const auto names = state_names(hints, manager);
  if (!names.empty()) {
    const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
    // Merged into what the window has, so showing it again adds nothing twice.
    // A window that is shown is not hidden: a state of being minimized left
    // from before a withdraw would map it minimized.
    std::vector<Atom> states = values_of(display, id, property, XA_ATOM);
    std::erase(states, XInternAtom(display, "_NET_WM_STATE_HIDDEN", False));
    for (const char* name : names) {
      const Atom a = XInternAtom(display, name, False);
      if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
    }
    XChangeProperty(display, id, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
  }
  // Only for icewm: other window managers leave such windows out of their
  // switchers already, and under openbox, with the role on them, Nilo and the
  // notes stay away after the desktop is shown and the user turns to a window
  // of theirs (for a reason not known).
  if (hints.skip_taskbar && !hints.role.empty() && manager.starts_with("IceWM")) {
    XChangeProperty(display, id, XInternAtom(display, "WM_WINDOW_ROLE", False), XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints.role.data()), static_cast<int>(hints.role.size()));
    give_icewm_list_options(display, id, hints.role);
  }
  if (hints.floating) {
    const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    const Atom utility = XInternAtom(display, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    std::vector<Atom> types = values_of(display, id, property, XA_ATOM);
    if (types.empty()) types.push_back(XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False));
    if (std::find(types.begin(), types.end(), utility) == types.end()) {
      types.push_back(utility);
      XChangeProperty(display, id, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
    }
  }
  if (hints.all_desktops) {
    unsigned long desktop = kAllDesktops;
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&desktop), 1);
  }
  // None of the program's windows asks for the user's attention (its bubbles
  // speak for it), and a window manager marks a window whose hints ask for it.
  if (XWMHints* wm_hints = XGetWMHints(display, id)) {
    if (wm_hints->flags & XUrgencyHint) {
      wm_hints->flags &= ~XUrgencyHint;
      XSetWMHints(display, id, wm_hints);
    }
    XFree(wm_hints);
  }
  // Qt keeps the user time on a window of its own (_NET_WM_USER_TIME_WINDOW),
  // which some window managers never read; they read it here. A show that
  // may take the focus leaves the window manager its own rule.
  const Atom user_time = XInternAtom(display, "_NET_WM_USER_TIME", False);
  if (hints.passive) {
    unsigned long zero = 0;
    XChangeProperty(display, id, user_time, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&zero),
                    1);
  } else {
    XDeleteProperty(display, id, user_time);
  }
  XFlush(display);
#else
  (void)window;
  (void)hints;
#endif
}

void x11_request_states(QWindow* window, const X11MapHints& hints) {
#ifdef NILORA_HAVE_X11
  Display* display = x11_display_of(window);
  if (!display || !window->isVisible()) return;
  const auto id = static_cast<::Window>(window->winId());
  auto names = state_names(hints, switcher_manager(display, hints));
  // Qt writes the stay-above state with the others before the map, so the
  // same late withdraw erases it too.
  if (window->flags() & Qt::WindowStaysOnTopHint) names.push_back("_NET_WM_STATE_ABOVE");
  // Two states a message.
  for (size_t i = 0; i < names.size(); i += 2) {
    const long first = static_cast<long>(XInternAtom(display, names[i], False));
    const long second = i + 1 < names.size() ? static_cast<long>(XInternAtom(display, names[i + 1], False)) : 0;
    send_to_window_manager(display, id, "_NET_WM_STATE", 1 /* _NET_WM_STATE_ADD */, first, second);
  }
  if (hints.all_desktops)
    send_to_window_manager(display, id, "_NET_WM_DESKTOP", static_cast<long>(kAllDesktops), 1, 0);
  // Qt deletes the window's own user time when it first makes its user-time
  // window, which it does in the first show, after the properties above were
  // written; the later maps find it again.
  if (hints.passive) {
    unsigned long zero = 0;
    XChangeProperty(display, id, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&zero), 1);
  }
  XFlush(display);
#else
  (void)window;
  (void)hints;
#endif
}

void x11_focus_now(QWindow* window, unsigned long time) {
#ifdef NILORA_HAVE_X11
  Display* display = x11_display_of(window);
  if (!display || !window->isVisible()) return;
  XSetInputFocus(display, static_cast<::Window>(window->winId()), RevertToParent, time);
  XFlush(display);
#else
  (void)window;
  (void)time;
#endif
}

std::optional<QPoint> x11_client_origin(QWindow* window) {
#ifdef NILORA_HAVE_X11
  if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb")) return std::nullopt;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return std::nullopt;
  int x = 0, y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(display, static_cast<::Window>(window->winId()), DefaultRootWindow(display), 0, 0, &x,
                             &y, &child))
    return std::nullopt;
  return QPoint(x, y);
#else
  (void)window;
  return std::nullopt;
#endif
}

bool x11_move_client(QWindow* window, QPoint top_left) {
#ifdef NILORA_HAVE_X11
  Display* display = x11_display_of(window);
  if (!display) return false;
  XMoveWindow(display, static_cast<::Window>(window->winId()), top_left.x(), top_left.y());
  XFlush(display);
  return true;
#else
  (void)window;
  (void)top_left;
  return false;
#endif
}

bool x11_configure_notify_of(QWindow* window, const QByteArray& type, const void* message) {
  return x11_configured_size(window, type, message).has_value();
}

std::optional<QSize> x11_configured_size(QWindow* window, const QByteArray& type, const void* message) {
#ifdef NILORA_HAVE_XCB
  if (!window || !window->handle() || !message || type != "xcb_generic_event_t") return std::nullopt;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The high bit marks an event another client sent: the window manager's
  // report of a window's place on the screen comes that way.
  if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY) return std::nullopt;
  const auto* configured = static_cast<const xcb_configure_notify_event_t*>(message);
  if (configured->window != window->winId()) return std::nullopt;
  return QSize(configured->width, configured->height);
#else
  (void)window;
  (void)type;
  (void)message;
  return std::nullopt;
#endif
}

bool x11_viewable(QWindow* window) {
#ifdef NILORA_HAVE_X11
  Display* display = x11_display_of(window);
  if (!display) return true;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, static_cast<::Window>(window->winId()), &a)) return true;
  return a.map_state == IsViewable;
#else
  (void)window;
  return true;
#endif
}

std::optional<QMargins> x11_frame_extents(QWindow* window) {
#ifdef NILORA_HAVE_X11
  Display* display = x11_display_of(window);
  if (!display) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(display, static_cast<::Window>(window->winId()),
                                     XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False, XA_CARDINAL,
                                     &type, &format, &count, &after, &data);
  std::optional<QMargins> out;
  if (got == Success && type == XA_CARDINAL && format == 32 && count == 4 && data) {
    const auto* v = reinterpret_cast<const long*>(data);
    out = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
  }
  if (data) XFree(data);
  return out;
#else
  (void)window;
  return std::nullopt;
#endif
}

bool x11_set_above(QWindow* window, bool above) {
#ifdef NILORA_HAVE_X11
  if (!window || !window->handle() || !window->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
    return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(window->winId());
  e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
  e.xclient.data.l[3] = 1;  // a normal application
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
  // Qt's own record follows, so that a later re-map keeps the state.
  window->setFlag(Qt::WindowStaysOnTopHint, above);
  return true;
#else
  (void)window;
  (void)above;
  return false;
#endif
}

}  // namespace nilora
