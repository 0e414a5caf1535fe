/*
 * Translates key combinations into Windows key codes and carries out registrations on a single
 * thread. A public call packs its request into a Call on its own stack, call() sends it to the
 * hidden window, and window_proc passes it to on_thread, which changes the table and answers
 * through the same Call. A press goes the other way: WM_HOTKEY brings an id, the table turns it
 * back into a combination, and on_press_ receives that. mutex_ guards the table, because
 * is_registered reads it without going through the thread.
 */
#include "platform/windows/hotkeys.h"

#include <future>
#include <string_view>
#include <utility>

namespace nilora::win {
namespace {

constexpr UINT kCallMessage = WM_APP + 1;

// Names match exactly, case included. The VK_OEM codes are named here after the US layout; another
// layout may print other characters on those keys.
constexpr std::pair<std::string_view, UINT> kNamedKeys[] = {
    {"Space", VK_SPACE},           {"Enter", VK_RETURN},          {"Tab", VK_TAB},
    {"Escape", VK_ESCAPE},         {"Backspace", VK_BACK},        {"Delete", VK_DELETE},
    {"Insert", VK_INSERT},         {"Home", VK_HOME},             {"End", VK_END},
    {"PageUp", VK_PRIOR},          {"PageDown", VK_NEXT},         {"Up", VK_UP},
    {"Down", VK_DOWN},             {"Left", VK_LEFT},             {"Right", VK_RIGHT},
    {"PrintScreen", VK_SNAPSHOT},  {"Pause", VK_PAUSE},           {"Minus", VK_OEM_MINUS},
    {"Equal", VK_OEM_PLUS},        {"Comma", VK_OEM_COMMA},       {"Period", VK_OEM_PERIOD},
    {"Slash", VK_OEM_2},           {"Semicolon", VK_OEM_1},       {"Quote", VK_OEM_7},
    {"BracketLeft", VK_OEM_4},     {"BracketRight", VK_OEM_6},    {"Backslash", VK_OEM_5},
    {"Backquote", VK_OEM_3},       {"NumpadAdd", VK_ADD},         {"NumpadSubtract", VK_SUBTRACT},
    {"NumpadMultiply", VK_MULTIPLY}, {"NumpadDivide", VK_DIVIDE}, {"NumpadDecimal", VK_DECIMAL},
    // The numeric pad's Enter has no code of its own: it is the Enter key.
    {"NumpadEnter", VK_RETURN},
};

// Tries the cheap forms first: one letter or digit, F1 to F24, Numpad0 to Numpad9, then the table.
// "F" alone has length 1 and so is the letter, while "NumpadAdd" is too long for the digit form
// and reaches the table.
std::optional<UINT> key_code(std::string_view key) {
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
    return static_cast<UINT>(key[0]);  // the virtual-key codes of letters and digits are their ASCII codes
  if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
    int n = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // "F12" gives n = 12 and VK_F1 + 11, which is VK_F12; "F0" and "F25" fall outside the range
    // and have no code.
    if (n >= 1 && n <= 24) return static_cast<UINT>(VK_F1 + n - 1);
    return std::nullopt;
  }
  if (key.size() == 7 && key.starts_with("Numpad") && key[6] >= '0' && key[6] <= '9')
    return static_cast<UINT>(VK_NUMPAD0 + (key[6] - '0'));
  for (const auto& [name, code] : kNamedKeys)
    if (name == key) return code;
  return std::nullopt;
}

}  // namespace

std::optional<HotkeyCode> hotkey_code(const KeyCombination& combination) {
  auto key = key_code(combination.key);
  if (!key) return std::nullopt;
  // The two sets of modifier flags are translated bit by bit. Ctrl+Shift+F5 becomes MOD_CONTROL |
  // MOD_SHIFT with the key VK_F1 + 4.
  HotkeyCode code;
  code.key = *key;
  if (combination.modifiers & kModCtrl) code.modifiers |= MOD_CONTROL;
  if (combination.modifiers & kModAlt) code.modifiers |= MOD_ALT;
  if (combination.modifiers & kModShift) code.modifiers |= MOD_SHIFT;
  if (combination.modifiers & kModSuper) code.modifiers |= MOD_WIN;
  return code;
}

// One request and its answer. It lives on the caller's stack and only its address crosses to the
// thread, which works because the sender blocks until the message has been handled.
struct HotkeyHost::Call {
  enum Kind { add, remove, remove_all } kind;
  KeyCombination combination;
  Status result;
};

HotkeyHost::HotkeyHost(std::function<void(const KeyCombination&)> on_press) : on_press_(std::move(on_press)) {
  std::promise<HWND> ready;
  auto made = ready.get_future();
  thread_ = std::thread([this, &ready] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"NiloraHotkeys";
    RegisterClassW(&wc);  // a second host finds the class there already
    // A top-level window that is never shown: Wine refuses hot keys to
    // message-only windows.
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, this);
    // Set even when the window is null, since the constructor waits for it; returning first would
    // leave that wait without its value.
    ready.set_value(window);
    if (!window) return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  });
  window_ = made.get();
}

// WM_CLOSE destroys the window on its own thread, WM_DESTROY posts the quit message, and the loop
// ends so that the join can return. Without a window the thread has already left, but it must
// still be joined.
HotkeyHost::~HotkeyHost() {
  if (window_) {
    (void)unregister_all();
    SendMessageW(window_, WM_CLOSE, 0, 0);
  }
  if (thread_.joinable()) thread_.join();
}

LRESULT CALLBACK HotkeyHost::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    // The parameter is the `this` given to CreateWindowExW; stored in the window, it lets later
    // messages find the object. The message still goes on to DefWindowProcW, whose answer lets the
    // creation continue.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<HotkeyHost*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case kCallMessage:
      if (self) {
        auto* c = reinterpret_cast<Call*>(lparam);
        c->result = self->on_thread(*c);
      }
      return 0;
    case WM_HOTKEY:
      if (self) {
        // The combination is copied out and the lock released before the callback runs. A callback
        // that registers or unregisters comes straight back into this procedure on the same
        // thread, and would block on the mutex if it were still held.
        std::optional<KeyCombination> pressed;
        {
          std::lock_guard lock(self->mutex_);
          if (auto it = self->registered_.find(static_cast<int>(wparam)); it != self->registered_.end())
            pressed = it->second;
        }
        if (pressed && self->on_press_) self->on_press_(*pressed);
      }
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

Status HotkeyHost::on_thread(Call& c) {
  std::lock_guard lock(mutex_);
  switch (c.kind) {
    case Call::add: {
      // A combination already in the table counts as success, so each stands there at most once
      // and removal can stop at the first match.
      for (const auto& [id, combination] : registered_)
        if (combination == c.combination) return {};
      auto code = hotkey_code(c.combination);
      if (!code) return fail(AppError::invalid("unknown key: " + c.combination.key));
      const int id = next_id_++;
      // MOD_NOREPEAT keeps a held key from sending a stream of presses. The table is filled only
      // after Windows has accepted the hot key, so a refusal leaves no entry.
      if (!RegisterHotKey(window_, id, code->modifiers | MOD_NOREPEAT, code->key))
        return fail(AppError::framework(c.combination.text() + " is taken by another program"));
      registered_.emplace(id, c.combination);
      return {};
    }
    case Call::remove:
      for (auto it = registered_.begin(); it != registered_.end(); ++it) {
        if (it->second != c.combination) continue;
        UnregisterHotKey(window_, it->first);
        registered_.erase(it);
        return {};
      }
      // Removing a combination that is not registered is no failure.
      return {};
    case Call::remove_all:
      for (const auto& [id, combination] : registered_) UnregisterHotKey(window_, id);
      registered_.clear();
      return {};
  }
  return {};
}

Status HotkeyHost::call(Call& c) {
  // Every request passes here first, so on_thread never runs without a window to register for.
  if (!window_) return fail(AppError::framework("the shortcut thread could not start"));
  SendMessageW(window_, kCallMessage, 0, reinterpret_cast<LPARAM>(&c));
  return c.result;
}

Status HotkeyHost::register_combination(const KeyCombination& combination) {
  Call c{Call::add, combination, {}};
  return call(c);
}

Status HotkeyHost::unregister_combination(const KeyCombination& combination) {
  Call c{Call::remove, combination, {}};
  return call(c);
}

bool HotkeyHost::is_registered(const KeyCombination& combination) {
  std::lock_guard lock(mutex_);
  for (const auto& [id, registered] : registered_)
    if (registered == combination) return true;
  return false;
}

Status HotkeyHost::unregister_all() {
  Call c{Call::remove_all, {}, {}};
  return call(c);
}

}  // namespace nilora::win
