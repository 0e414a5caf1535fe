#pragma once
// Start at sign-in on Windows: a value in the user's Run key
// (HKCU\Software\Microsoft\Windows\CurrentVersion\Run) whose data is the
// quoted path of this program, which Windows starts at every sign-in. The
// per-user key needs no administrator and goes with the user's profile.

#include <string>
#include <string_view>

#include "lib/error.h"
#include "platform/sign_in_start.h"

namespace nilora::win {

inline constexpr wchar_t kRunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr wchar_t kRunValueName[] = L"Nilora";

// The Run value's command line: the program's path in double quotes, so a
// path with spaces is not read as a program and its arguments.
std::wstring run_command_line(std::wstring_view program);

// The full path of the running executable (GetModuleFileNameW, however long).
Result<std::wstring> running_program_path();

class RunKeyStart final : public SignInStart {
 public:
  // `key_path` is under HKEY_CURRENT_USER; tests hand in a key of their own.
  // An empty `program` (its path could not be read) makes turning on fail.
  RunKeyStart(std::wstring program, std::wstring value_name = kRunValueName, std::wstring key_path = kRunKeyPath)
      : program_(std::move(program)), value_name_(std::move(value_name)), key_path_(std::move(key_path)) {}

  // On: the value is set (the key made when missing). Off: the value is
  // deleted; a missing key or value is no error.
  Status set_enabled(bool on) override;

 private:
  std::wstring program_;
  std::wstring value_name_;
  std::wstring key_path_;
};

}  // namespace nilora::win
