#pragma once
// The global shortcuts of Windows (RegisterHotKey). Hot keys belong to the
// thread that registers them, so one thread of its own with a hidden window
// registers, unregisters and receives them; every call is carried out
// there and awaited.

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/key_combination.h"
#include "platform/shell.h"

namespace nilora::win {

struct HotkeyCode {
  UINT modifiers = 0;  // MOD_CONTROL, MOD_ALT, MOD_SHIFT, MOD_WIN
  UINT key = 0;        // the virtual-key code
  bool operator==(const HotkeyCode&) const = default;
};

// The Windows codes of a combination; none for a key Windows has no code for.
std::optional<HotkeyCode> hotkey_code(const KeyCombination& combination);

class HotkeyHost final : public ShortcutHost {
 public:
  // `on_press` runs on the hot-key thread for every press of a registered
  // combination.
  explicit HotkeyHost(std::function<void(const KeyCombination&)> on_press);
  ~HotkeyHost() override;
  HotkeyHost(const HotkeyHost&) = delete;
  HotkeyHost& operator=(const HotkeyHost&) = delete;

  Status register_combination(const KeyCombination& combination) override;
  Status unregister_combination(const KeyCombination& combination) override;
  bool is_registered(const KeyCombination& combination) override;
  Status unregister_all() override;

 private:
  struct Call;
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run();
  Status call(Call& c);
  Status on_thread(Call& c);

  std::function<void(const KeyCombination&)> on_press_;
  std::thread thread_;
  HWND window_ = nullptr;
  std::mutex mutex_;  // the table below, read by is_registered from any thread
  std::map<int, KeyCombination> registered_;
  int next_id_ = 1;
};

}  // namespace nilora::win
