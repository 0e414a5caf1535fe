#pragma once
// Whether the X server the toolkit would connect to answers. Asked before the
// toolkit starts: it ends the process with an abort when its display cannot
// be opened.

namespace nilora::shell {

// A connection to the display that DISPLAY names, held until the toolkit has
// made its own: a server whose last client leaves resets, and refuses new
// connections meanwhile (Xvfb without a window manager does).
class XDisplayProbe {
 public:
  XDisplayProbe();
  ~XDisplayProbe();
  XDisplayProbe(const XDisplayProbe&) = delete;
  XDisplayProbe& operator=(const XDisplayProbe&) = delete;
  // False when no server answers there, or DISPLAY names none.
  bool answered() const { return answered_; }

 private:
  void* display_ = nullptr;
  bool answered_ = false;
};

}  // namespace nilora::shell
