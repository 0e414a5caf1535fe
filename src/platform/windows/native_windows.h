#pragma once
// The program's native windows by label, for the core's window calls: shown
// without taking the focus, hidden, measured, placed and stacked with the
// Win32 window functions. The shell attaches each window it makes (the pet,
// the workspace, the sticky notes) under its label; making a page window
// itself needs the web engine, which is the shell's part.

#include <windows.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/desktop_windows.h"
#include "platform/platform.h"
#include "platform/shell.h"

namespace nilora::win {

class NativeWindows final : public WindowHost, public DesktopWindows, public ShellUi {
 public:
  void attach(std::string_view label, HWND window);
  void detach(std::string_view label);

  // WindowHost. A call from another thread than the window's is queued to
  // the window's thread (ShowWindowAsync), in order.
  Status show(std::string_view label) override;
  Status hide(std::string_view label) override;
  bool is_visible(std::string_view label) override;
  std::vector<std::string> labels() override;

  // DesktopWindows.
  Result<std::vector<Monitor>> monitors() override;
  std::optional<Monitor> monitor_of(std::string_view label) override;
  std::optional<Monitor> primary_monitor() override;
  bool exists(std::string_view label) override;
  std::vector<std::string> labels_with_prefix(std::string_view prefix) override;
  Status create(const PageWindowSpec& spec) override;
  Status open_or_turn(const PageWindowSpec& spec, std::string_view fragment) override;
  Status raise(std::string_view label, bool focus) override;
  Status set_on_top(std::string_view label, bool on_top) override;
  Result<WindowGeometry> geometry(std::string_view label) override;
  Status resize(std::string_view label, int32_t width, int32_t height) override;
  Status destroy(std::string_view label) override;
  bool request_save(std::string_view label, std::chrono::milliseconds limit) override;

  // ShellUi: the sticky-note windows' titles follow the language; the tray
  // and the workspace window bring their own texts.
  void apply_language(std::string_view language) override;
  std::vector<std::string> sticky_windows() override;
  // A window that is already gone is no failure.
  Status destroy_window(std::string_view label) override;

 private:
  HWND find(std::string_view label);
  Result<HWND> need(std::string_view label);

  std::mutex mutex_;
  std::map<std::string, HWND, std::less<>> windows_;
};

// Shows a window without activating it (SW_SHOWNOACTIVATE); false without a window.
bool show_no_activate(HWND window);

// Sent to a window of another thread that is to be destroyed without its
// close request: the window procedure calls DestroyWindow and answers 1.
UINT destroy_message();

// Whether the primary mouse button is held down now (GetAsyncKeyState).
bool primary_button_down();

}  // namespace nilora::win
