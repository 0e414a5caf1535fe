// Xlib has a file of its own: its macros (Status, None, Bool...) would clash
// with the program's and Qt's names.
#include "x_display.h"

#ifdef NILORA_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace nilora::shell {

#ifdef NILORA_HAVE_X11
XDisplayProbe::XDisplayProbe() : display_(XOpenDisplay(nullptr)), answered_(display_ != nullptr) {}

XDisplayProbe::~XDisplayProbe() {
  if (display_) XCloseDisplay(static_cast<Display*>(display_));
}
#else
// Without Xlib the toolkit's own check is all there is.
XDisplayProbe::XDisplayProbe() : answered_(true) {}
XDisplayProbe::~XDisplayProbe() = default;
#endif

}  // namespace nilora::shell
