/*
 * Runs small probe programs through the shell and judges the exit hook by their exit status and
 * printed lines. Separate processes are needed because each run ends in exit(), which would take
 * the test program with it.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct ProbeRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

// A probe that hangs is ended by `timeout`, which the status then shows.
ProbeRun run_probe(const std::string& program, const std::string& arg = "") {
  const std::string command = "timeout 120 '" + program + "' " + arg + " 2>&1";
  ProbeRun run;
  // If the probe cannot be started, status stays -1, which matches none of the expected values.
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return run;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) run.output += buf;
  const int raw = ::pclose(p);
  // A shell ended by a signal has no exit status, so it is reported as -1 too.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return run;
}

constexpr std::string_view kLostWarning = "exit hook: the libraries' exit() is not this program's";

TEST(ExitHook, AProgramThatExportsItsExitEndsThroughItsEndingWithTheStatusAsked) {
  const ProbeRun run = run_probe(NILORA_EXIT_PROBE);
  EXPECT_EQ(run.status, 5) << run.output;
  EXPECT_NE(run.output.find("in force: yes"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("ending ran"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(kLostWarning), std::string::npos) << run.output;
}

// The ending waits for a thread that calls exit(6) and is held there, so "ending ran" is never
// printed. After the two-second limit the first caller ends the process with its own 5, not 6.
TEST(ExitHook, AnEndingStuckBehindASecondCallerStillEndsTheProcessAtTheLimit) {
  const ProbeRun run = run_probe(NILORA_EXIT_PROBE, "stuck");
  EXPECT_EQ(run.status, 5) << run.output;
  EXPECT_NE(run.output.find("shutdown did not finish in time"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("ending ran"), std::string::npos) << run.output;
}

TEST(ExitHook, ALinkThatKeepsExitToItselfIsToldOfAtArming) {
  const ProbeRun run = run_probe(NILORA_EXIT_PROBE_UNEXPORTED);
  EXPECT_NE(run.output.find(kLostWarning), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("in force: no"), std::string::npos) << run.output;
  // And the warning is true: the library's exit() is the C library's.
  EXPECT_EQ(run.output.find("ending ran"), std::string::npos) << run.output;
  // The status alone cannot tell the two paths apart: the C library's exit() also gives 5.
  EXPECT_EQ(run.status, 5) << run.output;
}

}  // namespace
