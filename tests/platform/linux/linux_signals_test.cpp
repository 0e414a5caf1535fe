/*
 * Checks how microphone, camera, session and power state are read on Linux. The text parsers get
 * literal strings, while the folder scans take a root path, so the fixture builds a small
 * imitation of the sound, device and process trees in a temporary folder. Each scan runs first on
 * a tree that must answer no, then again after one added entry turns the answer, so the order of
 * writes and checks matters.
 */
#include "platform/linux/linux_signals.h"

#include <gtest/gtest.h>

#include <fstream>

namespace nilora {
namespace {

namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so tests running at the same time do not
// see each other's files.
class TempTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("nilora-ctx-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run with the same process id would be counted by the scans.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void write(const fs::path& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  // The target is stored as plain text and need not exist, which lets a link read "socket:[55]" as
  // a descriptor's does. Making the same link twice throws.
  void link(const fs::path& rel, const std::string& target) {
    fs::create_directories((root_ / rel).parent_path());
    fs::create_symlink(target, root_ / rel);
  }
  fs::path root_;
};

TEST_F(TempTree, CaptureStreamsCountOnlyWhenRunning) {
  EXPECT_TRUE(capture_status_running("state: RUNNING\nowner_pid   : 1234\n"));
  EXPECT_FALSE(capture_status_running("closed\n"));
  EXPECT_FALSE(capture_status_running("state: PREPARED\n"));
  EXPECT_FALSE(capture_status_running(""));

  // A root that does not exist means nothing is running, not an error.
  EXPECT_FALSE(any_capture_running(root_ / "missing"));
  write("card0/pcm0p/sub0/status", "state: RUNNING\n");  // playback never counts
  write("card0/pcm0c/sub0/status", "closed\n");
  write("card1/pcm3c/sub0/status", "state: SETUP\n");
  EXPECT_FALSE(any_capture_running(root_));
  // The idle sub0 of the same device must not hide its running neighbour.
  write("card1/pcm3c/sub1/status", "state: RUNNING\n");
  EXPECT_TRUE(any_capture_running(root_));
}

TEST_F(TempTree, CameraHeldByAnyProcessDescriptor) {
  for (auto [target, is_video] : std::initializer_list<std::pair<const char*, bool>>{
           {"/dev/video0", true}, {"/dev/video12", true}, {"/dev/video", false}, {"/dev/videox", false},
           {"/dev/null", false}, {"socket:[123]", false}})
    EXPECT_EQ(is_video_device_path(target), is_video) << target;

  EXPECT_FALSE(any_video_device(root_ / "dev"));
  // An empty ordinary file is enough: the answer rests on the name, not on the file being a
  // device.
  write("dev/video0", "");
  EXPECT_TRUE(any_video_device(root_ / "dev"));

  link("proc/100/fd/0", "/dev/null");
  link("proc/100/fd/1", "socket:[55]");
  link("proc/self/fd/3", "/dev/video0");  // not a pid folder
  EXPECT_FALSE(any_process_holds_video(root_ / "proc"));
  // This tree has no /dev/video2, so the link's text alone decides.
  link("proc/200/fd/7", "/dev/video2");
  EXPECT_TRUE(any_process_holds_video(root_ / "proc"));
  EXPECT_FALSE(any_process_holds_video(root_ / "absent"));
}

TEST(LinuxSignals, SessionPropertiesAndPowerProfile) {
  struct Case {
    const char* text;
    std::optional<SessionState> expected;
  };
  // The expected values are locked, active, remote and idle, in that order. A key that is absent
  // takes its default: "Remote=yes" alone still gives active as true and locked as false. Text
  // with none of the known keys gives no state at all.
  const Case cases[] = {
      {"LockedHint=yes\nActive=yes\nRemote=no\n", SessionState{true, true, false}},
      {"LockedHint=no\nActive=no\nRemote=no\n", SessionState{false, false, false}},
      {"Remote=yes\n", SessionState{false, true, true}},
      // The desktop's idle hint counts in a graphical session only.
      {"IdleHint=yes\nType=wayland\n", SessionState{false, true, false, true}},
      {"IdleHint=yes\nType=x11\n", SessionState{false, true, false, true}},
      {"IdleHint=yes\nType=tty\n", SessionState{false, true, false, false}},
      {"IdleHint=no\nType=wayland\n", SessionState{false, true, false, false}},
      {"Failed to get session: No such file\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_session_properties(c.text);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
    if (!got) continue;
    EXPECT_EQ(got->locked, c.expected->locked) << c.text;
    EXPECT_EQ(got->active, c.expected->active) << c.text;
    EXPECT_EQ(got->remote, c.expected->remote) << c.text;
    EXPECT_EQ(got->idle, c.expected->idle) << c.text;
  }
  EXPECT_TRUE(is_low_power_profile("low-power\n"));
  EXPECT_FALSE(is_low_power_profile("balanced\n"));
  EXPECT_FALSE(is_low_power_profile(""));
}

}  // namespace
}  // namespace nilora
