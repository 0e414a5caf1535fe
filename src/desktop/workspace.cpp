/*
 * Opens the one workspace window on a named page, or turns the open one to it. The page name is
 * first narrowed to a known one, then size, title and address go into a spec that the desktop
 * either builds a window from or uses to find the open one. Commands check their page against a
 * stricter list before they get here.
 */
#include "desktop/workspace.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "storage/settings/native.h"

namespace nilora {

namespace {

// Wider than the command list below: "general" is accepted here, so a shortcut can open it, but
// workspace_open refuses it.
constexpr std::array<std::string_view, 9> kWindowPages{"today",  "tasks",   "notes",    "review",   "report",
                                                       "breaks", "general", "projects", "reminders"};

// The Appearance & startup page is reached only through its shortcut.
constexpr std::array<std::string_view, 8> kCommandPages{"today",     "tasks",  "projects", "notes",
                                                        "review",    "reminders", "report", "breaks"};

constexpr double kDefaultWidth = 1180;
constexpr double kDefaultHeight = 800;

}  // namespace

// Returns the table's own text, not the argument, so the result stays valid after name is gone. An
// unknown name falls back to "today" without an error.
std::string_view workspace_page(std::string_view name) {
  for (std::string_view page : kWindowPages)
    if (page == name) return page;
  return "today";
}

bool workspace_command_page(std::string_view name) {
  return std::find(kCommandPages.begin(), kCommandPages.end(), name) != kCommandPages.end();
}

WorkspaceSize workspace_size(const std::optional<Monitor>& pet_monitor) {
  WorkspaceSize size{kDefaultWidth, kDefaultHeight};
  // Without a monitor, or with a scale that cannot be divided by, the default size stands.
  if (pet_monitor && pet_monitor->scale > 0) {
    // Dividing by the scale turns physical into logical pixels. A 1920 by 1080 monitor at scale
    // 1.5 is 1280 by 720, which allows 1177.6 by 648.
    size.width = std::min(kDefaultWidth, pet_monitor->width / pet_monitor->scale * 0.92);
    size.height = std::min(kDefaultHeight, pet_monitor->height / pet_monitor->scale * 0.9);
  }
  // The minimums are applied last and win over the monitor's share, so on a small screen the
  // window may be larger than that share.
  size.width = std::max(size.width, kWorkspaceMinWidth);
  size.height = std::max(size.height, kWorkspaceMinHeight);
  return size;
}

std::string_view workspace_title(std::string_view language) {
  return language == "hinglish" ? "Nilo \u00b7 Tumhara roz ka saathi" : "Nilo \u00b7 Your daily quillmate";
}

Status open_workspace_window(AppState& app, std::string_view page) {
  const std::string_view word = workspace_page(page);
  DesktopWindows& desk = app.platform.shell.desktop_windows();

  // The size matters only for a new window: an open one keeps its own, so
  // turning it spares the round trip to the GUI thread for the monitor. Should
  // it close meanwhile, the new one gets the size used without a monitor.
  const WorkspaceSize size =
      workspace_size(desk.exists(kWorkspaceLabel) ? std::nullopt : desk.monitor_of("pet"));
  PageWindowSpec spec;
  spec.label = std::string(kWorkspaceLabel);
  // The page travels in the fragment of the address, so a new window starts on it directly.
  spec.page = "settings.html#" + std::string(word);
  // The language is read on each call, so a window opened after a change gets the new title.
  spec.title = std::string(workspace_title(current_language(app)));
  // Qt windows take whole logical pixels.
  spec.width = static_cast<int32_t>(std::lround(size.width));
  // Rounds to the nearest whole pixel; a plain cast would cut the fraction off.
  spec.height = static_cast<int32_t>(std::lround(size.height));
  spec.min_width = static_cast<int32_t>(kWorkspaceMinWidth);
  spec.min_height = static_cast<int32_t>(kWorkspaceMinHeight);
  spec.focus = true;
  spec.framed = true;
  spec.centred = true;
  // The page is passed beside the spec because an open window is turned to it rather than built
  // from the address.
  return desk.open_or_turn(spec, word);
}

void register_workspace_commands(CommandTable& table) {
  table.add("workspace_open", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto page = args.text("page");
    if (!args.ok()) return refuse(args);
    // Checked here because open_workspace_window would quietly show "today" for a mistyped page.
    if (!workspace_command_page(*page)) return std::unexpected(AppError::invalid("Unknown page").message());
    return to_reply(open_workspace_window(app, *page));
  });
  table.add("work_open", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return to_reply(open_workspace_window(app, "today"));
  });
  // There is no separate settings window: this opens the same workspace on its "breaks" page.
  table.add("settings_open", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return to_reply(open_workspace_window(app, "breaks"));
  });
}

}  // namespace nilora
