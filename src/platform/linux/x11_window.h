#pragma once
// Window hints that Qt has no flag for on X11.

class QWindow;

namespace nilora {

// Keeps a window off the taskbar and the pager (EWMH _NET_WM_STATE). Call
// whenever the window gets a new native window, before it is mapped: Qt
// merges the states already set into its own when it maps the window. Does
// nothing off X11.
void x11_skip_taskbar(QWindow* window);

}  // namespace nilora
