#pragma once
// Window hints that Qt has no flag for on X11.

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

}  // namespace nilora
