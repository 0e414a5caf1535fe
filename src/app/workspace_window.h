#pragma once
// The workspace window's own window work beside the shell's page windows.

class QWidget;

namespace nilora::shell {

// Centres a window not yet shown on the screen the cursor is on.
void centre_window(QWidget* window);

}  // namespace nilora::shell
