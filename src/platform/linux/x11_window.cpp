/*
 * Changes or reads what the X server holds about a window, over the display connection Qt already
 * has open. Each function first needs a native window, the xcb platform and a display; failing
 * that, or in a build without NILORA_HAVE_X11, it does nothing or answers false or none.
 * x11_skip_taskbar writes the state property itself, x11_set_above sends a request to the root
 * window for a visible window, and x11_client_origin waits for the server's answer.
 */
#include "platform/linux/x11_window.h"

#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <vector>

#ifdef NILORA_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace nilora {

void x11_skip_taskbar(QWindow* window) {
#ifdef NILORA_HAVE_X11
  if (!window || !window->handle() || QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return;
  const auto id = static_cast<::Window>(window->winId());
  const Atom property = XInternAtom(display, "_NET_WM_STATE", False);
  std::vector<Atom> states;
  // Merged into what the window has, so showing it again adds nothing twice.
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, id, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
          Success &&
      data) {
    // Xlib returns format-32 items as an array of long even where long has 64 bits, so they can be
    // read as Atom. A window without the property gives type None, and the list stays empty.
    if (type == XA_ATOM && format == 32) {
      const auto* atoms = reinterpret_cast<const Atom*>(data);
      states.assign(atoms, atoms + count);
    }
    XFree(data);
  }
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const Atom a = XInternAtom(display, name, False);
    if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
  }
  // PropModeReplace drops the old list, so the states read above must be in it: one state A
  // becomes A, SKIP_TASKBAR, SKIP_PAGER.
  XChangeProperty(display, id, property, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(states.data()),
                  static_cast<int>(states.size()));
  XFlush(display);
#else
  (void)window;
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

bool x11_set_above(QWindow* window, bool above) {
#ifdef NILORA_HAVE_X11
  if (!window || !window->handle() || !window->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
    return false;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  Display* display = x11 ? x11->display() : nullptr;
  if (!display) return false;
  // Zeroed, so data.l[2] stays 0: the message names no second state to change.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = static_cast<::Window>(window->winId());
  e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = above ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_ABOVE", False));
  e.xclient.data.l[3] = 1;  // a normal application
  // Window managers listen on the root window with these masks. Nothing is awaited, so the true
  // below means asked, not granted.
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
