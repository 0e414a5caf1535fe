/*
 * Checks how raw readings become the context of one pass: tick counts turn into idle seconds, a
 * notification state turns into flags on a UserContext, and read_pass_context joins a probe's user
 * state with its call scan. The scan is run only when the user is present, and a scan that cannot
 * tell marks the user state unknown.
 */
#include "context/user_context.h"

#include <gtest/gtest.h>

namespace nilora {
namespace {

TEST(UserContext, IdleTimeSurvivesTheTickCounterWrapping) {
  struct Case {
    uint32_t now, last;
    uint64_t secs;
  };
  // The difference is taken modulo 2^32 and cut to whole seconds, so 999 ms gives 0. In the
  // wrapping row the last input is at 2^32 - 3000 and now is 5000, which makes 8000 ms, or 8
  // seconds.
  const Case cases[] = {
      {10'000, 4'000, 6},
      {10'999, 10'000, 0},
      {5'000, 0xFFFFFFFFu - 2'999u, 8},  // last input just before the wrap, now just after
      {0, 0xFFFFFFFFu, 0},
      {400'000, 100'000, 300},
  };
  for (const auto& c : cases) EXPECT_EQ(idle_secs_from_ticks(c.now, c.last), c.secs) << c.now << " " << c.last;
}

TEST(UserContext, NotificationStatesMapToFlags) {
  struct Case {
    bool ok;
    int32_t state;
    bool not_present, busy, quiet, unknown;
  };
  // States 5 and 7 set no flag, and numbers outside 1 to 7 count as unknown. The last row shows
  // that a failed query wins over its state: 2 would otherwise mean busy.
  const Case cases[] = {
      {true, 1, true, false, false, false},  {true, 2, false, true, false, false},
      {true, 3, false, true, false, false},  {true, 4, false, true, false, false},
      {true, 5, false, false, false, false}, {true, 6, false, false, true, false},
      {true, 7, false, false, false, false}, {true, 0, false, false, false, true},
      {true, 8, false, false, false, true},  {true, -1, false, false, false, true},
      {false, 2, false, false, false, true},
  };
  for (const auto& c : cases) {
    UserContext ctx;
    apply_notification_state(ctx, c.ok, c.state);
    EXPECT_EQ(ctx.not_present, c.not_present) << c.state;
    EXPECT_EQ(ctx.busy, c.busy) << c.state;
    EXPECT_EQ(ctx.quiet_time, c.quiet) << c.state;
    EXPECT_EQ(ctx.unknown, c.unknown) << c.state;
  }
}

class ScriptedProbe final : public ContextProbe {
 public:
  UserContext user;
  CallScan call;
  // Counts calls, since a skipped scan cannot be told from one that found nothing by the result
  // alone.
  int scans = 0;
  UserContext probe() override { return user; }
  CallScan scan_in_call() override {
    ++scans;
    return call;
  }
};

TEST(UserContext, CallScanIsSkippedWhileNotPresentAndItsFailureMarksUnknown) {
  struct Case {
    const char* name;
    bool not_present;
    CallScan call;
    bool in_call, unknown;
    int scans;
  };
  // In the last row the scripted scan has both flags set, so either one would show in the result
  // if the scan were used despite the user being away.
  const Case cases[] = {
      {"present, capturing", false, {true, false}, true, false, 1},
      {"present, nothing to inspect", false, {false, true}, false, true, 1},
      {"not present", true, {true, true}, false, false, 0},
  };
  for (const auto& c : cases) {
    ScriptedProbe p;
    p.user.not_present = c.not_present;
    p.call = c.call;
    const PassContext got = read_pass_context(p);
    EXPECT_EQ(got.in_call, c.in_call) << c.name;
    EXPECT_EQ(got.user.unknown, c.unknown) << c.name;
    EXPECT_EQ(p.scans, c.scans) << c.name;
  }
}

}  // namespace
}  // namespace nilora
