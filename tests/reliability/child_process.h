#pragma once
// A nilora-harness (or any program) as a child process with its standard
// input, output and error on pipes, for tests that must kill it mid-write or
// keep two of them alive at once.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nilora::reliability {

#ifdef _WIN32
// The same child on Windows: CreateProcessW with pipes; killing is
// TerminateProcess, which no program can catch, as SIGKILL.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    std::wstring cmd;
    for (const auto& a : argv) {
      if (!cmd.empty()) cmd += L' ';
      cmd += quote(std::filesystem::path(a).wstring());
    }
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE in_read = nullptr, out_write = nullptr, err_write = nullptr;
    if (!CreatePipe(&in_read, &in_, &inherit, 0) || !CreatePipe(&out_, &out_write, &inherit, 0) ||
        !CreatePipe(&err_, &err_write, &inherit, 0))
      return;
    SetHandleInformation(in_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in_read;
    si.hStdOutput = out_write;
    si.hStdError = err_write;
    PROCESS_INFORMATION pi{};
    if (CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
      process_ = pi.hProcess;
      pid_ = static_cast<int>(pi.dwProcessId);
      CloseHandle(pi.hThread);
    }
    CloseHandle(in_read);
    CloseHandle(out_write);
    CloseHandle(err_write);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (process_ && !status_) kill_now();
    close_handle(in_);
    close_handle(out_);
    close_handle(err_);
    close_handle(process_);
  }

  bool started() const { return process_ != nullptr; }
  int pid() const { return pid_; }

  bool send(const std::string& line) {
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
      DWORD n = 0;
      if (!in_ || !WriteFile(in_, text.data() + done, static_cast<DWORD>(text.size() - done), &n, nullptr) || n == 0)
        return false;
      done += n;
    }
    return true;
  }

  std::optional<std::string> read_line(int timeout_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      DWORD available = 0;
      if (!PeekNamedPipe(out_, nullptr, 0, nullptr, &available, nullptr)) return std::nullopt;  // closed
      if (available == 0) {
        Sleep(2);
        continue;
      }
      char buf[65536];
      DWORD n = 0;
      if (!ReadFile(out_, buf, std::min<DWORD>(available, sizeof buf), &n, nullptr) || n == 0) return std::nullopt;
      buffer_.append(buf, n);
    }
  }

  std::optional<std::string> read_answer(int timeout_ms = 20000) {
    while (auto line = read_line(timeout_ms)) {
      if (!nlohmann::json::parse(*line, nullptr, false).contains("event")) return line;
    }
    return std::nullopt;
  }

  int finish() {
    close_handle(in_);
    return wait_exit();
  }

  void kill_now() {
    if (process_ && !status_) {
      TerminateProcess(process_, kKilled);
      wait_exit();
      status_ = -1;
    }
  }

  int wait_exit() {
    if (status_) return *status_;
    if (!process_) return -1;
    WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    status_ = static_cast<int>(code);
    return *status_;
  }

  std::string error_text() {
    std::string all;
    char buf[4096];
    DWORD n = 0;
    while (err_ && ReadFile(err_, buf, sizeof buf, &n, nullptr) && n > 0) all.append(buf, n);
    return all;
  }

 private:
  static constexpr UINT kKilled = 0xDEAD;
  static std::wstring quote(const std::wstring& s) {
    std::wstring q = L"\"";
    size_t slashes = 0;
    for (wchar_t ch : s) {
      if (ch == L'\\') {
        ++slashes;
        continue;
      }
      q.append(ch == L'"' ? slashes * 2 + 1 : slashes, L'\\');
      slashes = 0;
      q += ch;
    }
    q.append(slashes * 2, L'\\');
    return q + L"\"";
  }
  static void close_handle(HANDLE& h) {
    if (h) CloseHandle(h);
    h = nullptr;
  }
  HANDLE process_ = nullptr;
  int pid_ = -1;
  HANDLE in_ = nullptr, out_ = nullptr, err_ = nullptr;
  std::string buffer_;
  std::optional<int> status_;
};
#else
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    // Writing to a child that was just killed must fail, not end this process.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0 && !status_) kill_now();
    close_fd(in_);
    close_fd(out_);
    close_fd(err_);
  }

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  bool send(const std::string& line) {
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // The next whole line of standard output, or nullopt at its end or after
  // `timeout_ms`.
  std::optional<std::string> read_line(int timeout_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      const int r = ::poll(&p, 1, static_cast<int>(left.count()));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return std::nullopt;
      char buf[65536];
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(buf, static_cast<size_t>(n));
    }
  }

  // For a nilora-harness: the line that ends the current request (its ok or
  // error), passing over the events sent before it; nullopt as read_line.
  std::optional<std::string> read_answer(int timeout_ms = 20000) {
    while (auto line = read_line(timeout_ms)) {
      if (!nlohmann::json::parse(*line, nullptr, false).contains("event")) return line;
    }
    return std::nullopt;
  }

  // Closes standard input (the harness then shuts down) and waits for the
  // exit; answers the exit status, or -1 for a death by signal.
  int finish() {
    close_fd(in_);
    return wait_exit();
  }

  void kill_now() {
    if (pid_ > 0 && !status_) ::kill(pid_, SIGKILL);
    wait_exit();
  }

  int wait_exit() {
    if (status_) return *status_;
    if (pid_ <= 0) return -1;
    int st = 0;
    while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
    }
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return *status_;
  }

  // Everything the child wrote to standard error (call after it ended).
  std::string error_text() {
    std::string all;
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(err_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      all.append(buf, static_cast<size_t>(n));
    }
    return all;
  }

 private:
  static void close_fd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};
#endif

// One call to the harness and its answer; a call that could not be sent or
// got no answer comes back as an error object the test's checks then meet.
inline nlohmann::json harness_call(Child& c, const std::string& name, const nlohmann::json& args) {
  if (!c.send(nlohmann::json{{"call", name}, {"args", args}}.dump())) return {{"error", "not sent"}};
  auto line = c.read_answer();
  if (!line) return {{"error", "no answer"}};
  return nlohmann::json::parse(*line);
}

}  // namespace nilora::reliability
