#include "support/harness_runner.h"

#include <sys/wait.h>

#include <cstdio>
#include <fstream>

#include "support/file_bytes.h"

namespace nilora::testing {

namespace {

std::string quote(const std::string& s) {
  std::string q = "'";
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
    line += buf;
    if (line.back() == '\n') {
      line.pop_back();
      r.out.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) r.out.push_back(std::move(line));
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.err = file_bytes(err);
  return r;
}

}  // namespace nilora::testing
