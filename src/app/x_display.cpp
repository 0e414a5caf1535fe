// Xlib has a file of its own: its macros (Status, None, Bool...) would clash
// with the program's and Qt's names.
#include "x_display.h"

#ifdef NILORA_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace nilora::shell {

bool x_server_answers() {
#ifdef NILORA_HAVE_X11
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
#else
  // Without Xlib the toolkit's own check is all there is.
  return true;
#endif
}

}  // namespace nilora::shell
