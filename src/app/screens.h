#pragma once
// The screens as Qt sees them, in physical pixels: each screen's scale, the
// conversions between Qt's device-independent pixels and the physical pixels
// the core uses, each screen's bounds and work area (which make the floor).
// QtDesktop answers the core from here, and the page windows place
// themselves with the same conversions.

#include <QPoint>
#include <QRect>

#include "platform/desktop.h"

class QScreen;

namespace nilora::shell {

class PageWindow;

// A screen's device-independent point in physical pixels: Qt keeps each
// screen's native origin and scales within the screen.
QPoint to_physical(QScreen* screen, QPoint logical);
Rect to_physical(QScreen* screen, const QRect& logical);
// The screen whose physical bounds hold the point (the primary one when none).
QScreen* screen_at_physical(QPoint physical);
// A physical point in Qt's device-independent pixels.
QPoint to_logical(QPoint physical);
// The screen's bounds, physical pixels, as the X server has them now where
// Qt may not have heard of a change yet.
Rect screen_bounds(QScreen* screen);
// The screen without the panels, physical pixels: on X11 the screen minus
// what the docks on it reserve, within the window manager's published work
// area where that is the screen's (x11_work_area); elsewhere Qt's.
Rect work_area_of(QScreen* screen);

// `r` moved only as far as it takes to lie inside `area`; one larger than the
// area keeps its top-left corner inside it.
Rect kept_inside(Rect r, const Rect& area);

// The screen's device pixel ratio; 1 for none or a ratio that is no number.
qreal ratio_of(QScreen* screen);

// What Qt knows of a screen, read on the GUI thread, physical pixels. The
// rest of a screen's facts are the X server's, which any thread may ask: a
// caller away from the GUI thread makes those trips itself (a movement reads
// its screen every few frames, and the docks' walk alone is several trips).
struct QtScreen {
  Rect geometry, available;
  qreal scale = 1.0;
  double refresh = 60.0;
  bool primary = false;
  bool alone = false;  // the only screen Qt has
};

// GUI thread.
QtScreen qt_screen(QScreen* s);
// The screen as the core has it, from what Qt knows and the X server's
// facts; any thread.
Screen screen_from(const QtScreen& s);

// Any thread: the X screen changed its size, which Qt's screens may not have
// heard of yet; until they have, a lone screen's bounds are the X server's.
void qt_behind_screen_size();

// Where `w` stands, as pet_position answers it; a glide starts from there.
WindowPoint physical_place(const PageWindow& w);
// The size `w` asks for, as pet_size answers it.
WindowSize physical_size(const PageWindow& w);

}  // namespace nilora::shell
