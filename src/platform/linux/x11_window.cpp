#include "platform/linux/x11_window.h"

#include <QGuiApplication>
#include <QWindow>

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
  Atom states[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                   XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
  XChangeProperty(display, static_cast<::Window>(window->winId()), XInternAtom(display, "_NET_WM_STATE", False),
                  XA_ATOM, 32, PropModeAppend, reinterpret_cast<unsigned char*>(states), 2);
  XFlush(display);
#else
  (void)window;
#endif
}

}  // namespace nilora
