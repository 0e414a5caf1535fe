#pragma once
// Runs nilora-harness as an outside driver does: JSON lines in on standard
// input, one answer or event per output line. The end-to-end tests share it.

#include <filesystem>
#include <string>
#include <vector>

namespace nilora::testing {

struct HarnessRun {
  int status = -1;                // the exit status; -1 when the harness did not exit by itself
  std::vector<std::string> out;   // standard output, one entry per line
  std::string err;                // standard error as written
};

// Runs the harness with `args` (each handed over as one argument) over
// `lines`. The input and error files are written into `work_dir`, which is
// created when missing.
HarnessRun run_harness(const std::filesystem::path& work_dir, const std::vector<std::string>& args,
                       const std::vector<std::string>& lines);

}  // namespace nilora::testing
