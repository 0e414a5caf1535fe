#include "platform/linux/xdg_autostart.h"

#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "clock/clock.h"

namespace nilora {
namespace {

namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// How a launcher reads one Exec argument back, from the Desktop Entry rules
// alone: first the string value's escapes, then the argument's quotes, then
// "%%". Written apart from the writer so that the two can disagree.
std::string launcher_reads(std::string_view value) {
  std::string unescaped;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      const char n = value[++i];
      EXPECT_NE(std::string_view("ntrs\\").find(n), std::string_view::npos) << "no string escape \\" << n;
      unescaped += n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n == 's' ? ' ' : n;
    } else {
      unescaped += value[i];
    }
  }
  std::string argument;
  bool quoted = false;
  for (size_t i = 0; i < unescaped.size(); ++i) {
    const char c = unescaped[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted && c == '\\' && i + 1 < unescaped.size()) {
      const char n = unescaped[++i];
      EXPECT_NE(std::string_view("\"`$\\").find(n), std::string_view::npos) << "no quoted escape \\" << n;
      argument += n;
    } else if (c == '%' && i + 1 < unescaped.size() && unescaped[i + 1] == '%') {
      argument += '%';
      ++i;
    } else {
      // Outside quotes only plain characters may stand.
      EXPECT_TRUE(quoted || std::string_view(" \t\n\"'\\><~|&;$*?#()`").find(c) == std::string_view::npos)
          << "unquoted reserved character in " << value;
      argument += c;
    }
  }
  EXPECT_FALSE(quoted) << "unbalanced quotes in " << value;
  return argument;
}

TEST(DesktopExec, QuotesAndEscapesAsTheDesktopEntryRulesAsk) {
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/nilora", "/usr/bin/nilora"},
      {"/opt/My Apps/nilora", R"("/opt/My Apps/nilora")"},
      {"/home/a/it's", R"("/home/a/it's")"},
      {R"(/home/a/say "hi"/nilora)", R"("/home/a/say \\"hi\\"/nilora")"},
      {"/home/a/$HOME/`x`/nilora", R"("/home/a/\\$HOME/\\`x\\`/nilora")"},
      {R"(/home/a\b/nilora)", R"("/home/a\\\\b/nilora")"},
      {"/home/a/100%/nilora", "/home/a/100%%/nilora"},
      {"/home/a/100% sure/nilora", R"("/home/a/100%% sure/nilora")"},
      {"/home/a/line\nbreak", R"("/home/a/line\nbreak")"},
      {"/home/a/tab\there", R"("/home/a/tab\there")"},
  };
  for (const auto& [path, exec] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(desktop_exec_argument(path), exec);
    EXPECT_EQ(launcher_reads(desktop_exec_argument(path)), path);
  }
}

TEST(DesktopExec, AutostartFolderFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* config;
    const char* home;
    std::optional<fs::path> folder;
  } cases[] = {
      {"/x/config", "/home/a", fs::path("/x/config/autostart")},
      {nullptr, "/home/a", fs::path("/home/a/.config/autostart")},
      {"", "/home/a", fs::path("/home/a/.config/autostart")},
      {"relative/config", "/home/a", fs::path("/home/a/.config/autostart")},
      {nullptr, nullptr, std::nullopt},
      {"relative", "also-relative", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.config ? c.config : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(xdg_autostart_folder(c.config, c.home), c.folder);
  }
}

// A configuration home of its own, and an entry for a program whose path
// needs quoting.
class XdgAutostartTest : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("nilora-autostart-" + new_id());
  fs::path folder = dir / "config" / "autostart";
  AutostartEntry entry{"Nilora", "/opt/My Apps/nilora", dir / "data" / "nilora-icon.png", "PNG bytes"};

  void TearDown() override { fs::remove_all(dir); }
  XdgAutostart start() { return XdgAutostart(folder, "com.tarnwell.app.desktop", entry); }
  fs::path entry_path() { return folder / "com.tarnwell.app.desktop"; }
  std::vector<std::string> folder_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(XdgAutostartTest, OnWritesTheEntryWithItsIconAndOffRemovesIt) {
  auto s = start();
  // Off with nothing there, not even the folder, is no error.
  ASSERT_TRUE(s.set_enabled(false).has_value());
  EXPECT_FALSE(fs::exists(folder));

  ASSERT_TRUE(s.set_enabled(true).has_value());
  EXPECT_EQ(read(entry_path()), "[Desktop Entry]\n"
                                "Type=Application\n"
                                "Version=1.4\n"
                                "Name=Nilora\n"
                                "Exec=\"/opt/My Apps/nilora\"\n"
                                "Icon=" + (dir / "data" / "nilora-icon.png").string() + "\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n");
  EXPECT_EQ(read(dir / "data" / "nilora-icon.png"), "PNG bytes");
  EXPECT_EQ((fs::status(entry_path()).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // No temporary file is left beside the entry.
  EXPECT_EQ(folder_names(), std::vector<std::string>{"com.tarnwell.app.desktop"});

  // Twice on is one entry; off removes it and leaves the folder.
  ASSERT_TRUE(s.set_enabled(true).has_value());
  EXPECT_EQ(folder_names(), std::vector<std::string>{"com.tarnwell.app.desktop"});
  ASSERT_TRUE(s.set_enabled(false).has_value());
  EXPECT_FALSE(fs::exists(entry_path()));
  EXPECT_TRUE(fs::is_directory(folder));
  ASSERT_TRUE(s.set_enabled(false).has_value());
}

TEST_F(XdgAutostartTest, RewriteReplacesTheFileInsteadOfWritingIntoIt) {
  fs::create_directories(folder);
  std::ofstream(entry_path()) << "[Desktop Entry]\nExec=/old/place/nilora\n";
  // A second name for the old file: a write into that file would show
  // through it, a rename over it does not.
  fs::create_hard_link(entry_path(), dir / "old-entry");

  ASSERT_TRUE(start().set_enabled(true).has_value());
  EXPECT_EQ(read(dir / "old-entry"), "[Desktop Entry]\nExec=/old/place/nilora\n");
  EXPECT_NE(read(entry_path()).find("Exec=\"/opt/My Apps/nilora\"\n"), std::string::npos);
}

TEST_F(XdgAutostartTest, FailuresAreAnsweredAndLeaveNoPartialEntry) {
  // The configuration "folder" is a file: nothing can be made inside it.
  fs::create_directories(dir);
  std::ofstream(dir / "config") << "not a folder";
  auto on = start().set_enabled(true);
  ASSERT_FALSE(on.has_value());
  EXPECT_TRUE(on.error().message().starts_with("file error: " + folder.string() + ": ")) << on.error().message();

  // An entry that cannot be removed (a folder with something in it).
  fs::remove(dir / "config");
  fs::create_directories(entry_path() / "inside");
  auto off = start().set_enabled(false);
  ASSERT_FALSE(off.has_value());
  EXPECT_TRUE(off.error().message().starts_with("file error: " + entry_path().string() + ": "))
      << off.error().message();

  // Without a configuration folder there is nowhere to turn it on, and nothing to remove.
  XdgAutostart nowhere({}, "com.tarnwell.app.desktop", entry);
  EXPECT_FALSE(nowhere.set_enabled(true).has_value());
  EXPECT_TRUE(nowhere.set_enabled(false).has_value());

  // A program whose path could not be read is never written as an empty Exec.
  AutostartEntry unknown = entry;
  unknown.program.clear();
  fs::remove_all(entry_path());
  auto r = XdgAutostart(folder, "com.tarnwell.app.desktop", unknown).set_enabled(true);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "file error: the path of the running program is unknown");
  EXPECT_FALSE(fs::exists(entry_path()));
}

TEST_F(XdgAutostartTest, AnIconThatCannotBeWrittenLeavesTheEntryWithoutIt) {
  fs::create_directories(dir);
  std::ofstream(dir / "data") << "a file where the data folder should be";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(start().set_enabled(true).has_value());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(err.starts_with("start at sign-in: entry written without its icon: file error: ")) << err;
  const std::string text = read(entry_path());
  EXPECT_EQ(text.find("Icon="), std::string::npos);
  EXPECT_NE(text.find("Exec=\"/opt/My Apps/nilora\"\n"), std::string::npos);
}

// Runs a program (no shell) and answers its exit status, with its output
// in `out`; -1 when it cannot be started.
int run(const std::vector<std::string>& argv, std::string* out = nullptr) {
  std::string command;
  for (const auto& a : argv) {
    command += " '";
    for (char c : a) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += "'";
  }
  command += " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[256];
  std::string text;
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  if (out) *out = text;
  const int status = ::pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool on_path(const char* program) { return run({"sh", "-c", std::string("command -v ") + program}) == 0; }

// The entry as the desktop reads it: Debian's validator accepts it and GLib
// (as GNOME's, Cinnamon's and Xfce's sessions do) starts the very program,
// for folder names with every character that needs care in an Exec line.
TEST_F(XdgAutostartTest, ValidatesAndGLibStartsTheProgramWhateverItsFolderIsCalled) {
  if (!on_path("desktop-file-validate") || !on_path("gio"))
    GTEST_SKIP() << "desktop-file-validate or gio missing (scripts/setup.sh installs them)";
  const std::string names[] = {
      "plain", "with space", "dollar $HOME", "double \"quotes\"", "single 'quotes'", R"(back\slash)",
      "100% sure", "50%", "%%u", "ünïcödé 名前", "all of $ \" ' \\ % ü",
  };
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const fs::path bin = dir / "apps" / name;
    fs::create_directories(bin);
    const fs::path program = bin / "nilora";
    const fs::path ran = dir / "ran";
    fs::remove(ran);
    std::ofstream(program) << "#!/bin/sh\necho \"$0\" > '" << ran.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    AutostartEntry e = entry;
    e.program = program;
    ASSERT_TRUE(XdgAutostart(folder, "com.tarnwell.app.desktop", e).set_enabled(true).has_value());

    std::string said;
    EXPECT_EQ(run({"desktop-file-validate", entry_path().string()}, &said), 0) << said << read(entry_path());
    EXPECT_EQ(said, "");
    ASSERT_EQ(run({"gio", "launch", entry_path().string()}, &said), 0) << said << read(entry_path());
    // The launched program runs on its own: wait for its mark.
    for (int i = 0; i < 500 && read(ran).empty(); ++i) ::usleep(10'000);
    EXPECT_EQ(read(ran), program.string() + "\n") << read(entry_path());
  }
}

TEST_F(XdgAutostartTest, AProgramPathThatIsNotUtf8IsRefusedWithNothingWritten) {
  AutostartEntry e = entry;
  e.program = "/opt/caf\xe9/nilora";
  auto r = XdgAutostart(folder, "com.tarnwell.app.desktop", e).set_enabled(true);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(),
            "The program's path is not UTF-8 text, so starting at sign-in cannot be set up. Move the program to a "
            "folder with a plain name.");
  EXPECT_FALSE(fs::exists(entry_path()));

  // An icon path that is not UTF-8 is only left out.
  e = entry;
  e.icon = dir / "caf\xe9" / "nilora-icon.png";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(XdgAutostart(folder, "com.tarnwell.app.desktop", e).set_enabled(true).has_value());
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(read(entry_path()).find("Icon="), std::string::npos);
}

TEST(RunningProgram, IsThisTestProgram) {
  auto p = running_program_path();
  ASSERT_TRUE(p) << p.error().message();
  EXPECT_TRUE(p->is_absolute());
  // The name this program was started by (glibc's copy of argv[0]'s last part).
  EXPECT_EQ(p->filename(), program_invocation_short_name);
}

}  // namespace
}  // namespace nilora
