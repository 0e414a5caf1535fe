#pragma once
// The workspace window: the one large window (label "settings") on
// "settings.html#<page>". Everything that shows a workspace page goes through
// open_workspace_window: the commands, the tray and the shortcuts. An open
// window is turned to the page and brought forward; a new one is sized to the
// screen the robot stands on. Nothing of it is remembered after it closes.

#include <optional>
#include <string_view>

#include "lib/commands.h"
#include "lib/error.h"
#include "platform/desktop_windows.h"
#include "storage/app_state.h"

namespace nilora {

inline constexpr std::string_view kWorkspaceLabel = "settings";
inline constexpr double kWorkspaceMinWidth = 640;
inline constexpr double kWorkspaceMinHeight = 440;

// The page word the window is opened on: one of today, tasks, notes, review,
// report, breaks, general, projects, reminders (exact bytes); anything else
// is "today".
std::string_view workspace_page(std::string_view name);

// Whether `workspace_open` takes the name: the nine above except "general".
bool workspace_command_page(std::string_view name);

struct WorkspaceSize {
  double width = 0;  // logical pixels, not rounded
  double height = 0;
  bool operator==(const WorkspaceSize&) const = default;
};

// A new window's size from the work area of the pet's monitor: 92 % of its
// logical width up to 1180, 90 % of its height up to 800, never below
// 640 × 440; 1180 × 800 without a monitor.
WorkspaceSize workspace_size(const std::optional<Monitor>& pet_monitor);

// The window's title: "hinglish" exactly selects the Hinglish one.
std::string_view workspace_title(std::string_view language);

// Opens or turns the workspace window to the page (normalised first). A
// window failure answers "window error: ..."; no lock of the program is held.
Status open_workspace_window(AppState& app, std::string_view page);

// workspace_open, work_open, settings_open.
void register_workspace_commands(CommandTable& table);

}  // namespace nilora
