// The tray and the shortcuts through nilora-harness's menu and shortcut lines.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "support/harness_runner.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sends one JSON line per action to a harness process and reads the effects from its output. The
// last line asks for the state of the windows, which shows what all the earlier lines left behind.
TEST(ShellHarness, MenuAndShortcutLinesActAsTheProgramDoes) {
  // A fresh id gives each run its own data directory, so no settings or notes carry over.
  const fs::path root = fs::temp_directory_path() / ("nilora-shell-harness-" + new_id());
  const std::vector<json> lines = {
      {{"menu", "dnd"}},
      {{"menu", "focus"}},
      {{"shortcut", "Ctrl+Alt+N"}},
      {{"shortcut", "Ctrl+Alt+T"}},
      {{"menu", "quit"}},
      {{"shortcut", "Ctrl+Alt"}},
      {{"windows", true}},
  };
  std::vector<std::string> in;
  for (const auto& l : lines) in.push_back(l.dump());
  const auto r = testing::run_harness(root, {"--data-dir", (root / "data").string(), "--now", "2025-01-06T09:00:00"}, in);
  // Removed before the assertions, which may leave the test early; the output is already in
  // memory.
  fs::remove_all(root);
  ASSERT_EQ(r.status, 0);
  std::vector<json> out;
  for (const auto& line : r.out) out.push_back(json::parse(line));

  std::vector<json> focus;
  for (const auto& j : out)
    if (j.value("event", "") == "pet://focus-request") focus.push_back(j);
  EXPECT_EQ(focus, (std::vector<json>{{{"event", "pet://focus-request"}, {"to", "pet"}, {"payload", 25}}}));
  // The windows reply is last, so the one before it answers "Ctrl+Alt", which has modifiers but no
  // key. The run goes on after the error.
  EXPECT_EQ(out[out.size() - 2], (json{{"error", "shortcut is not a key combination"}}));
  const json windows = out.back()["ok"];
  // Quiet mode is still on from the first line, and "tasks" has replaced "notes" in the one
  // workspace. The quit was only recorded, since the lines after it were still answered.
  EXPECT_EQ(windows["quietModeCheck"], true);
  EXPECT_EQ(windows["shellRequests"], json{"quit"});
  EXPECT_EQ(windows["workspace"]["fragment"], "tasks");
  EXPECT_EQ(windows["workspace"]["width"], 1180);
}

}  // namespace
}  // namespace nilora
