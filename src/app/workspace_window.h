#pragma once
// Where the workspace window first stands: centred on the work area, frame and all.

class QWidget;

namespace nilora::shell {

// Centres a window not yet shown on the work area of the screen the cursor is
// on, no larger than that work area, its least size included; once the
// window manager has framed it, the frame too lies on the work area.
void centre_window(QWidget* window);

}  // namespace nilora::shell
