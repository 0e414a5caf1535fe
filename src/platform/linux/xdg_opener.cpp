#include "platform/linux/xdg_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace nilora {

Status XdgOpener::open(std::string_view address) {
  // One argument, no shell: the address is never split or interpreted. An
  // address that starts with "-" would read as an option of xdg-open.
  if (address.empty() || address.front() == '-') return fail(AppError::invalid("invalid address"));
  std::string program = program_;
  std::string argument(address);
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return fail(AppError::io("xdg-open could not be started"));
  // xdg-open fails at once when no program takes the address (no mail
  // program, say); a handler that stays open is the success case, so after
  // the wait a running xdg-open counts as opened and is reaped in the back.
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  while (true) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
      return fail(AppError::io("xdg-open failed"));
    }
    if (done < 0) return fail(AppError::io("xdg-open lost"));
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return {};
}

}  // namespace nilora
