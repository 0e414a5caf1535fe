/*
 * Writes small shell scripts into a per-process temporary folder, runs the opener on each with one
 * mail address, then reads back what the successful script logged to prove the address arrived
 * unchanged.
 */
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/linux/xdg_opener.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

// Scripts standing in for xdg-open: the exit status is what counts, and one
// that is still running after the wait has opened its handler.
TEST(XdgOpener, AnswersByTheExitStatus) {
  const fs::path dir = fs::temp_directory_path() / ("nilora-opener-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto script = [&](const std::string& name, const std::string& body) {
    const fs::path p = dir / name;
    // The temporary stream closes at the end of this statement; Linux refuses to execute a file
    // still open for writing.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  };
  const auto log = dir / "opened";
  const std::string ok = script("ok", "printf '%s' \"$1\" > '" + log.string() + "'");
  struct Case {
    std::string program;
    bool opened;
  } cases[] = {
      {ok, true},
      {script("no-handler", "exit 3"), false},
      {script("stays", "sleep 3"), true},
      {(dir / "missing").string(), false},
  };
  for (const auto& c : cases) {
    // The 500 ms wait must stay well below the 3 s sleep of "stays", which counts as opened by
    // outlasting it.
    XdgOpener opener(c.program, std::chrono::milliseconds(500));
    EXPECT_EQ(opener.open("mailto:a@b.test?subject=x%20y").has_value(), c.opened) << c.program;
  }
  std::ifstream in(log);
  std::string seen((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(seen, "mailto:a@b.test?subject=x%20y");
  // This script exits 0 for whatever argument it gets, so a failure here must come from the opener
  // itself.
  EXPECT_FALSE(XdgOpener(ok).open("--help"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nilora
