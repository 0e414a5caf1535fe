// The Run-key sign-in start against the system's registry (Windows, or Wine
// in CI), on a key of its own under HKCU so a real Run key is never touched.

#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <optional>
#include <string>

#include "platform/windows/run_key.h"

namespace nilora {
namespace {

class RunKey : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = L"Software\\Nilora tests\\run-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::to_wstring(GetTickCount64());
    path_ = parent_ + L"\\Run";
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, parent_.c_str()); }

  // The value's type and text, or nothing when it is not there.
  std::optional<std::pair<DWORD, std::wstring>> value(const wchar_t* name = win::kRunValueName) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, path_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_CURRENT_USER, path_.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, text.data(), &bytes) !=
        ERROR_SUCCESS)
      return std::nullopt;
    text.resize(wcsnlen(text.c_str(), text.size()));
    return std::pair{type, text};
  }

  std::wstring parent_;
  std::wstring path_;
};

TEST_F(RunKey, OnWritesTheQuotedProgramAndOffDeletesOnlyItsValue) {
  const std::wstring program = L"C:\\Program Files\\Nilora\\nilora.exe";
  win::RunKeyStart start(program, win::kRunValueName, path_);

  // Off before anything exists: neither the key nor the value is an error.
  EXPECT_TRUE(start.set_enabled(false).has_value());

  ASSERT_TRUE(start.set_enabled(true).has_value());
  auto written = value();
  ASSERT_TRUE(written);
  EXPECT_EQ(written->first, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(written->second, L"\"C:\\Program Files\\Nilora\\nilora.exe\"");

  // A program that moved is written over, not beside.
  win::RunKeyStart moved(L"D:\\Apps\\nilora.exe", win::kRunValueName, path_);
  ASSERT_TRUE(moved.set_enabled(true).has_value());
  EXPECT_EQ(value()->second, L"\"D:\\Apps\\nilora.exe\"");

  // Another program's value in the same key stays.
  const std::wstring other = L"other.exe";
  ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, path_.c_str(), L"Other", REG_SZ, other.c_str(),
                            static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  ASSERT_TRUE(start.set_enabled(false).has_value());
  EXPECT_FALSE(value());
  EXPECT_EQ(value(L"Other")->second, L"other.exe");
  EXPECT_TRUE(start.set_enabled(false).has_value());
}

TEST_F(RunKey, UnknownProgramPathRefusesOnOnly) {
  win::RunKeyStart start(L"", win::kRunValueName, path_);
  auto r = start.set_enabled(true);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message(), "file error: the path of the running program is unknown");
  EXPECT_FALSE(value());
  EXPECT_TRUE(start.set_enabled(false).has_value());
}

TEST(RunKeyProgram, RunningProgramPathIsThisExecutable) {
  auto path = win::running_program_path();
  ASSERT_TRUE(path) << path.error().message();
  EXPECT_TRUE(path->ends_with(L"nilora_windows_tests.exe"));
  EXPECT_EQ(win::run_command_line(*path), L"\"" + *path + L"\"");
}

}  // namespace
}  // namespace nilora
