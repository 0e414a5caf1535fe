/*
 * Runs the harness as a child process and returns its exit status, output lines and error text.
 * Input comes from a file and errors go to a file, so standard output is the one pipe to drain and
 * the two processes cannot block each other over a second one. Windows starts the program
 * directly; elsewhere a shell does, so each branch has its own quoting. If the start fails, the
 * result carries only a message in err.
 */
#include "support/harness_runner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include <cstdio>
#include <fstream>

#include "support/file_bytes.h"

namespace nilora::testing {

#ifdef _WIN32
namespace {

// One argument of a Windows command line, as the C runtime splits it again.
std::wstring quote(const std::wstring& s) {
  // The quotes are added even when not needed, so an empty argument or one with spaces stays one
  // argument.
  std::wstring q = L"\"";
  size_t slashes = 0;
  for (wchar_t ch : s) {
    if (ch == L'\\') {
      ++slashes;
    } else if (ch == L'"') {
      // Before a quote, backslashes are doubled and one more escapes the quote: one backslash and
      // a quote become three backslashes and a quote.
      q.append(slashes * 2 + 1, L'\\');
      slashes = 0;
    } else {
      // Backslashes before any other character are literal and go out unchanged, as in C:\dir.
      q.append(slashes, L'\\');
      slashes = 0;
    }
    if (ch != L'\\') q += ch;
  }
  q.append(slashes * 2, L'\\');
  return q + L"\"";
}

std::wstring wide(const std::string& s) { return std::filesystem::path(s).wstring(); }

}  // namespace

HarnessRun run_harness(const std::filesystem::path& work_dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& lines) {
  std::filesystem::create_directories(work_dir);
  const std::filesystem::path in = work_dir / "input.jsonl", err = work_dir / "stderr.txt";
  {
    // The inner scope closes the file, so all lines are written out before the child opens it.
    // Binary mode keeps plain newlines.
    std::ofstream f(in, std::ios::binary);
    for (const auto& l : lines) f << l << "\n";
  }
  std::wstring cmd = quote(wide(NILORA_HARNESS_PATH));
  for (const auto& a : args) cmd += L" " + quote(wide(a));

  HarnessRun r;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE in_file = CreateFileW(in.c_str(), GENERIC_READ, FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE err_file = CreateFileW(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  HANDLE out_read = nullptr, out_write = nullptr;
  if (in_file == INVALID_HANDLE_VALUE || err_file == INVALID_HANDLE_VALUE || !CreatePipe(&out_read, &out_write, &inherit, 0)) {
    r.err = "could not set up " + std::string(NILORA_HARNESS_PATH);
    return r;
  }
  // Both pipe ends were created inheritable; the child needs only the write end.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_file;
  si.hStdOutput = out_write;
  si.hStdError = err_file;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write to the command line, hence the mutable buffer. Handle inheritance
  // must be on for the three standard handles to reach the child.
  const BOOL started = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // Read at once, before the CloseHandle calls can change it.
  const DWORD start_error = started ? 0 : GetLastError();
  CloseHandle(in_file);
  CloseHandle(err_file);
  // While this process holds a write end, the read loop would never see the end of the output.
  CloseHandle(out_write);
  if (!started) {
    CloseHandle(out_read);
    r.err = "could not start " + std::string(NILORA_HARNESS_PATH) + " (error " + std::to_string(start_error) + ")";
    return r;
  }
  std::string all;
  char buf[8192];
  DWORD n = 0;
  while (ReadFile(out_read, buf, sizeof buf, &n, nullptr) && n > 0) all.append(buf, n);
  CloseHandle(out_read);
  // Waits only after draining the pipe; a child blocked on a full pipe would never exit.
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  r.status = static_cast<int>(code);
  size_t start = 0;
  // "a\n\nb" gives "a", "" and "b"; a final newline adds no empty line.
  while (start < all.size()) {
    size_t nl = all.find('\n', start);
    if (nl == std::string::npos) nl = all.size();
    r.out.push_back(all.substr(start, nl - start));
    start = nl + 1;
  }
  r.err = file_bytes(err);
  return r;
}
#else
namespace {

std::string quote(const std::string& s) {
  std::string q = "'";
  // Nothing is special inside single quotes but the quote itself, which closes the text, is
  // escaped, and reopens it: it's becomes 'it'\''s'.
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

}  // namespace

HarnessRun run_harness(const std::filesystem::path& work_dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& lines) {
  std::filesystem::create_directories(work_dir);
  const std::filesystem::path in = work_dir / "input.jsonl", err = work_dir / "stderr.txt";
  {
    std::ofstream f(in);
    for (const auto& l : lines) f << l << "\n";
  }
  std::string cmd = quote(NILORA_HARNESS_PATH);
  for (const auto& a : args) cmd += " " + quote(a);
  cmd += " < " + quote(in.string()) + " 2> " + quote(err.string());

  HarnessRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    r.err = "could not start " + std::string(NILORA_HARNESS_PATH);
    return r;
  }
  // Output lines can be longer than the buffer: a line ends only at its newline.
  std::string line;
  char buf[8192];
  while (fgets(buf, sizeof buf, p)) {
    // fgets returns at most 8191 characters, so a line of 10000 arrives as 8191 and then 1809 with
    // the newline.
    line += buf;
    if (line.back() == '\n') {
      line.pop_back();
      r.out.push_back(std::move(line));
      // A moved-from string has no specified content, so it is emptied before the next line.
      line.clear();
    }
  }
  // Keeps a last line that has no newline.
  if (!line.empty()) r.out.push_back(std::move(line));
  const int st = pclose(p);
  // popen succeeds once the shell starts, so a missing program shows up here as the shell's status
  // 127. An end by signal gives -1.
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = file_bytes(err);
  return r;
}

#endif

}  // namespace nilora::testing
