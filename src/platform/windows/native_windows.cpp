/*
 * Keeps a table from label to window handle and carries out the core's window calls on it. A call
 * that acts on a window looks the handle up under mutex_ through find or need, lets the lock go,
 * and only then calls Win32, so no message is sent to a window while the table is locked. Showing,
 * stacking and resizing another thread's window are queued to that thread, while destroying one
 * sends it a message and waits for the answer up to a limit. Page windows are not made here; those
 * calls answer with an error.
 */
#include "platform/windows/native_windows.h"

#include <cmath>

namespace nilora::win {
namespace {

AppError no_window() { return AppError::framework("no such window"); }

// For a handle that is no longer a window the thread id is 0, which matches no running thread, so
// the answer is false.
bool on_own_thread(HWND window) { return GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId(); }

bool show_window(HWND window, int command) {
  if (on_own_thread(window)) {
    // ShowWindow returns whether the window was visible before, not whether the call worked, so
    // its result says nothing about success.
    ShowWindow(window, command);
    return true;
  }
  return ShowWindowAsync(window, command) != 0;
}

// 96 DPI is a scale of 1, so 144 DPI gives 1.5. An invalid window reports 0 and counts as
// unscaled.
double scale_of(HWND window) {
  const UINT dpi = GetDpiForWindow(window);
  return dpi ? dpi / 96.0 : 1.0;
}

// The rectangle is the work area, which leaves out the taskbar. Its left and top can be negative
// for a monitor placed left of or above the primary one. A handle that cannot be queried gives a
// default Monitor.
Monitor monitor_from(HMONITOR handle) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) return {};
  Monitor m;
  m.x = info.rcWork.left;
  m.y = info.rcWork.top;
  m.width = info.rcWork.right - info.rcWork.left;
  m.height = info.rcWork.bottom - info.rcWork.top;
  // The monitor's own scale, from the window that stands on it would need
  // the per-monitor DPI interface; the system's serves every monitor.
  const UINT dpi = GetDpiForSystem();
  m.scale = dpi ? dpi / 96.0 : 1.0;
  return m;
}

BOOL CALLBACK collect_monitor(HMONITOR handle, HDC, LPRECT, LPARAM param) {
  auto* list = reinterpret_cast<std::vector<HMONITOR>*>(param);
  list->push_back(handle);
  // TRUE asks for the next monitor; FALSE would end the enumeration early.
  return TRUE;
}

}  // namespace

bool show_no_activate(HWND window) {
  if (!window) return false;
  return show_window(window, SW_SHOWNOACTIVATE);
}

// Windows gives the same number for the same string throughout the session, so sender and receiver
// agree on it without a fixed constant. The static registers it once.
UINT destroy_message() {
  static const UINT message = RegisterWindowMessageW(L"nilora.destroy-window");
  return message;
}

bool primary_button_down() {
  // The physical left button, whatever the user swapped in the settings.
  const int key = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
  // The high bit means the button is down at this moment; the low bit is left out because it
  // speaks of earlier presses.
  return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// Attaching under a label already in use replaces the handle; the window attached before is left
// alone.
void NativeWindows::attach(std::string_view label, HWND window) {
  std::lock_guard lock(mutex_);
  windows_.insert_or_assign(std::string(label), window);
}

void NativeWindows::detach(std::string_view label) {
  std::lock_guard lock(mutex_);
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

// Besides looking up, it drops an entry whose window no longer exists, so the label then counts as
// unknown.
HWND NativeWindows::find(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return nullptr;
  // A window destroyed behind our back is gone for good.
  if (!IsWindow(it->second)) {
    windows_.erase(it);
    return nullptr;
  }
  return it->second;
}

Result<HWND> NativeWindows::need(std::string_view label) {
  HWND window = find(label);
  if (!window) return fail(no_window());
  return window;
}

Status NativeWindows::show(std::string_view label) {
  auto window = need(label);
  if (!window) return fail(window.error());
  // A minimized window also counts as visible to IsWindowVisible, so it stays minimized here;
  // raise is the call that restores one.
  if (IsWindowVisible(*window)) return {};
  if (!show_no_activate(*window)) return fail(AppError::framework("the window could not be shown"));
  return {};
}

Status NativeWindows::hide(std::string_view label) {
  auto window = need(label);
  if (!window) return fail(window.error());
  if (!show_window(*window, SW_HIDE)) return fail(AppError::framework("the window could not be hidden"));
  return {};
}

bool NativeWindows::is_visible(std::string_view label) {
  HWND window = find(label);
  return window && IsWindowVisible(window);
}

std::vector<std::string> NativeWindows::labels() { return labels_with_prefix(""); }

Result<std::vector<Monitor>> NativeWindows::monitors() {
  std::vector<HMONITOR> handles;
  // The enumeration finishes before the call returns, so the callback can fill a local vector
  // through the pointer.
  if (!EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&handles)))
    return fail(AppError::framework("the monitors could not be listed"));
  std::vector<Monitor> out;
  for (HMONITOR h : handles) out.push_back(monitor_from(h));
  return out;
}

std::optional<Monitor> NativeWindows::monitor_of(std::string_view label) {
  HWND window = find(label);
  if (!window) return std::nullopt;
  // With DEFAULTTONULL a window that touches no monitor gives no value instead of the nearest
  // monitor.
  HMONITOR h = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
  if (!h) return std::nullopt;
  return monitor_from(h);
}

std::optional<Monitor> NativeWindows::primary_monitor() {
  // The primary monitor has its top left corner at the origin of the screen coordinates, so the
  // point (0, 0) finds it.
  HMONITOR h = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (!h) return std::nullopt;
  return monitor_from(h);
}

bool NativeWindows::exists(std::string_view label) { return find(label) != nullptr; }

std::vector<std::string> NativeWindows::labels_with_prefix(std::string_view prefix) {
  std::vector<std::string> out;
  std::lock_guard lock(mutex_);
  // Labels come out in the map's sorted order, and an empty prefix matches them all. Entries of
  // dead windows are skipped but not erased.
  for (const auto& [label, window] : windows_)
    if (label.starts_with(prefix) && IsWindow(window)) out.push_back(label);
  return out;
}

Status NativeWindows::create(const PageWindowSpec&) {
  return fail(AppError::framework("page windows need the web engine"));
}

// Turning an open page to another fragment is the page's own navigation, so
// it needs the web engine as much as making the window does.
Status NativeWindows::open_or_turn(const PageWindowSpec&, std::string_view) {
  return fail(AppError::framework("page windows need the web engine"));
}

Status NativeWindows::raise(std::string_view label, bool focus) {
  auto window = need(label);
  if (!window) return fail(window.error());
  if (IsIconic(*window)) show_window(*window, SW_RESTORE);
  if (!show_no_activate(*window)) return fail(AppError::framework("the window could not be shown"));
  // Windows may refuse to hand over the foreground. The result is not checked, so success here
  // means shown, not focused.
  if (focus) SetForegroundWindow(*window);
  return {};
}

Status NativeWindows::set_on_top(std::string_view label, bool on_top) {
  auto window = need(label);
  if (!window) return fail(window.error());
  // The flags make SetWindowPos ignore the zero position and size, so only the stacking changes.
  // For another thread's window the request is posted, so the caller does not wait for that
  // thread.
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | (on_own_thread(*window) ? 0 : SWP_ASYNCWINDOWPOS);
  if (!SetWindowPos(*window, on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, flags))
    return fail(AppError::framework("the window's stacking could not be changed"));
  return {};
}

Result<WindowGeometry> NativeWindows::geometry(std::string_view label) {
  auto window = need(label);
  if (!window) return fail(window.error());
  RECT outer{}, inner{};
  if (!GetWindowRect(*window, &outer) || !GetClientRect(*window, &inner))
    return fail(AppError::framework("the window could not be measured"));
  WindowGeometry g;
  // Position is the outer corner in screen coordinates, frame included, while the inner size
  // covers the client area alone. Neither is divided by the scale, which is handed out beside
  // them.
  g.position = Point{outer.left, outer.top};
  g.inner_width = inner.right - inner.left;
  g.inner_height = inner.bottom - inner.top;
  g.scale = scale_of(*window);
  g.visible = IsWindowVisible(*window) != 0;
  g.minimized = IsIconic(*window) != 0;
  return g;
}

Status NativeWindows::resize(std::string_view label, int32_t width, int32_t height) {
  auto window = need(label);
  if (!window) return fail(window.error());
  if (width <= 0 || height <= 0) return fail(AppError::invalid("invalid window size"));
  const double scale = scale_of(*window);
  // Width and height are unscaled client sizes: 300 by 200 at a scale of 1.5 becomes 450 by 300
  // pixels.
  RECT frame{0, 0, static_cast<LONG>(std::lround(width * scale)), static_cast<LONG>(std::lround(height * scale))};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(*window, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(*window, GWL_EXSTYLE));
  // Grows the rectangle outward by the frame, so left and top can turn negative and the outer size
  // is the difference of the edges. With borders of 8 pixels, 0 to 450 becomes -8 to 458, a width
  // of 466.
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (on_own_thread(*window) ? 0 : SWP_ASYNCWINDOWPOS);
  if (!SetWindowPos(*window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, flags))
    return fail(AppError::framework("the window could not be resized"));
  return {};
}

Status NativeWindows::destroy(std::string_view label) {
  auto window = need(label);
  if (!window) return fail(window.error());
  // DestroyWindow works only on the window's own thread; from elsewhere the
  // window's thread is asked to do it (WM_CLOSE would raise the close request).
  DWORD_PTR answer = 0;
  // The answer must be 1 as well: a procedure that does not know the message returns 0, and the
  // message would count as delivered though nothing was destroyed.
  const bool ok = on_own_thread(*window) ? DestroyWindow(*window) != 0
                                         : SendMessageTimeoutW(*window, destroy_message(), 0, 0, SMTO_ABORTIFHUNG,
                                                               5000, &answer) != 0 &&
                                               answer == 1;
  // The label is dropped whether or not the window closed, so later calls with it report no such
  // window.
  detach(label);
  if (!ok) return fail(AppError::framework("the window could not be closed"));
  return {};
}

// No window is asked to save and the limit is not used; the answer is false at once.
bool NativeWindows::request_save(std::string_view, std::chrono::milliseconds) { return false; }

void NativeWindows::apply_language(std::string_view language) {
  const wchar_t* title = language == "hinglish" ? L"Nilo ka sticky note" : L"Nilo sticky note";
  // The labels are a copy, so each handle is looked up again; a sticky note closed in the meantime
  // is passed over.
  for (const auto& label : sticky_windows()) {
    // Sent with a limit: a window whose thread hangs keeps its old title.
    if (HWND window = find(label))
      SendMessageTimeoutW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(title), SMTO_ABORTIFHUNG, 1000, nullptr);
  }
}

std::vector<std::string> NativeWindows::sticky_windows() { return labels_with_prefix("sticky-"); }

Status NativeWindows::destroy_window(std::string_view label) {
  // Checked first because destroy reports an unknown label as an error.
  if (!exists(label)) return {};
  return destroy(label);
}

}  // namespace nilora::win
