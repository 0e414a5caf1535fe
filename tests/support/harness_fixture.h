#pragma once
// The start every test that drives nilora-harness shares: a folder of its own
// (removed afterwards) holding the data folder, and a run of the harness there
// at a given clock.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "support/harness_runner.h"

namespace nilora::testing {

class HarnessFixture : public ::testing::Test {
 protected:
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("nilora-harness-" + new_id());
  const std::filesystem::path data = root / "data";

  void TearDown() override { std::filesystem::remove_all(root); }

  // Runs the harness over `lines` on `data` with the clock at `now`, `more`
  // arguments after those; a run that does not end with status 0 fails the
  // test.
  HarnessRun run_harness_at(const std::vector<std::string>& lines, const std::string& now,
                            const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--data-dir", data.string(), "--now", now};
    args.insert(args.end(), more.begin(), more.end());
    HarnessRun r = run_harness(root, args, lines);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
};

}  // namespace nilora::testing
