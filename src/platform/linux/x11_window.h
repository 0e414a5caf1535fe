#pragma once
// Window hints that Qt has no flag for on X11.

#include <optional>

#include <QPoint>

class QWindow;

namespace nilora {

// Keeps a window off the taskbar and the pager (EWMH _NET_WM_STATE). Call
// whenever the window gets a new native window, before it is mapped: Qt
// merges the states already set into its own when it maps the window. Does
// nothing off X11.
void x11_skip_taskbar(QWindow* window);

// Asks the window manager to keep a mapped window above the others, or to
// stop (EWMH _NET_WM_STATE_ABOVE), without unmapping it. False when it cannot
// (not X11, or the window is not mapped yet): the caller uses Qt's flag then.
bool x11_set_above(QWindow* window, bool above);

// Where the window's client area begins on the screen, in the X server's
// pixels, asked of the server itself. Qt's own record can be stale: a window
// manager that puts a new window into a frame makes Qt read the place while
// the frame is still being set up, and nothing corrects it until the next
// move. None off X11 or before the window has a native window.
std::optional<QPoint> x11_client_origin(QWindow* window);

}  // namespace nilora
