#pragma once
// Window hints that Qt has no flag for on X11.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QSize>

#include "platform/desktop.h"

class QWindow;

namespace nilora {

// What the window manager is to keep for a window through every hide and
// show (EWMH). A window manager drops a withdrawn window's states, so each
// map states them again.
struct X11MapHints {
  bool skip_taskbar = false;  // off the taskbar, the pager and the window switcher
  bool all_desktops = false;  // on every virtual desktop
  bool passive = false;       // this map must not take the keyboard focus
  // An ordinary window that tiling window managers float as they do a
  // utility window: the utility type follows the window's own in its list,
  // where managers that take the first type they know never look.
  bool floating = false;
  // The window's role among the program's windows (ICCCM WM_WINDOW_ROLE),
  // which names it to a window manager that keeps options per window.
  std::string role;
};

// Before a map: the hints as properties of the window itself (merged into
// the states it has, which Qt merges into its own when it maps the window),
// and the user time 0 of a passive show on the window itself, where window
// managers that do not read Qt's separate user-time window look for it; under
// kwin, its own state that leaves a window off the taskbar out of its window
// switcher too; under icewm, which has no property of a window's own for its
// window switcher and its window list, the options that do, given for the
// window's next map.
// Call whenever the window gets a new native window and before each show.
// Does nothing off X11.
void x11_prepare_map(QWindow* window, const X11MapHints& hints);

// After the map has been requested: the same states, and staying above
// others where the window asks for it, asked of the window manager with its
// client messages, as EWMH says for a mapped window, and
// the user time 0 of a passive show written again (Qt removes it from the
// window at its first show). A
// window manager that handles an earlier withdraw after the properties were
// written has erased them; the messages come after the map in its queue, so
// they stand whatever order it took.
void x11_request_states(QWindow* window, const X11MapHints& hints);

// Asks the window manager to keep a mapped window above the others, or to
// stop (EWMH _NET_WM_STATE_ABOVE), without unmapping it. False when it cannot
// (not X11, or the window is not mapped yet): the caller uses Qt's flag then.
bool x11_set_above(QWindow* window, bool above);

// Gives the window the keyboard focus itself, for the user's press on it at
// `time` (the press's X server time): a window manager that offered the
// press's focus when the window took none (WM_TAKE_FOCUS) may count it as
// focused already and not act again. The press's time, not the server's
// current one: the server ignores a later focus change stamped earlier, and
// a window manager stamps the one it makes next (the keyboard handed back
// to the user's window a moment later) with the time of the last event it
// heard, which may be that press (i3). Does nothing off X11 or for a window
// that is not mapped.
void x11_focus_now(QWindow* window, unsigned long time);

// Where the window's client area begins on the screen, in the X server's
// pixels, asked of the server itself. Qt's own record can be stale: a window
// manager that puts a new window into a frame makes Qt read the place while
// the frame is still being set up, and nothing corrects it until the next
// move. None off X11 or before the window has a native window.
std::optional<QPoint> x11_client_origin(QWindow* window);

// Asks for the window's client area at `top_left` (the X server's pixels),
// also when Qt's own record already says it is there. False off X11 or
// before the window has a native window.
bool x11_move_client(QWindow* window, QPoint top_left);

// Whether `message`, a native event of the kind `type` as Qt hands it to a
// window, is the X server's or the window manager's report that `window` was
// configured (ConfigureNotify: moved, resized or restacked, also the window
// manager's own report of where it put the window). False off X11.
bool x11_configure_notify_of(QWindow* window, const QByteArray& type, const void* message);
// The size, physical pixels, that a ConfigureNotify of `window` reports (the
// X server's or the window manager's); nothing for any other event.
std::optional<QSize> x11_configured_size(QWindow* window, const QByteArray& type, const void* message);

// Whether the X server shows the window (mapped, and every window around it
// too). A window manager can unmap a window the program shows (openbox while
// it shows the desktop). True off X11, where the program cannot tell.
bool x11_viewable(QWindow* window);

// The widths of the frame the window manager put around the window (EWMH
// _NET_FRAME_EXTENTS: left, right, top, bottom), in the X server's pixels.
// None off X11, before the window has a native window or while the window
// manager has not framed it.
std::optional<QMargins> x11_frame_extents(QWindow* window);

}  // namespace nilora
