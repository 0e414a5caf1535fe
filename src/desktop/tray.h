#pragma once
// The tray menu and what its items do. The shell builds the icon and menu
// from tray_menu() and hands every click to on_menu_event; the shortcuts
// share show_quick_add and new_sticky_note. Everything here is best effort:
// failures are dropped, nothing is printed.

#include <array>
#include <functional>
#include <string_view>

#include "desktop/window_events.h"
#include "quiet/quiet.h"
#include "storage/app_state.h"

namespace nilora {

inline constexpr std::string_view kTrayTooltip = "Nilora";

struct TrayEntry {
  std::string_view id;  // empty for a separator
  std::string_view english;
  std::string_view hinglish;
  bool check = false;  // the quiet-mode item
  bool separator() const { return id.empty(); }
};

// The 16 entries in menu order, two of them separators.
const std::array<TrayEntry, 16>& tray_menu();

// "hinglish" exactly selects the Hinglish text, anything else the English one.
std::string_view tray_text(const TrayEntry& entry, std::string_view language);

// A sticky-note window's title in a language.
std::string_view sticky_title(std::string_view language);

// What the menu's actions need of the shell and the scheduler.
struct ShellActions {
  // Reads the quiet flag and sets quiet mode.
  QuietHooks quiet;
  // Ends the program at once, without asking any window to close.
  std::function<void()> quit = [] {};
  // Moves the pet window to its default place.
  std::function<void()> reset_pet = [] {};
  // Runs slow work off the calling thread.
  SpawnTask spawn = [](std::function<void()> task) { task(); };
};

// One menu click by item id; unknown ids do nothing.
void on_menu_event(AppState& app, std::string_view id, const ShellActions& actions);

// Shows the pet window, gives it the focus and asks its page for the quick
// input box. Nothing at all without a pet window.
void show_quick_add(AppState& app);

// A new sticky note; only when that fails, the Notes page.
void new_sticky_note(AppState& app);

}  // namespace nilora
