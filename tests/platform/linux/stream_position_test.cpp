// The sound output's stream arithmetic, without a server.

#include "platform/linux/stream_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace nilora {
namespace {

constexpr int64_t kMs = 1000;  // microseconds

// The clock holds the read index, the listener's index, the time they were taken and whether the
// stream plays. Ten milliseconds at 24 samples each add 240, so 4800 becomes 5040. 125
// microseconds add 3 samples, which would be lost if the time were first cut to whole
// milliseconds. A time before the clock's own must not move the positions back.
TEST(StreamPosition, ClockCarriesPositionsOnInSamples) {
  struct Case {
    const char* what;
    StreamClock clock;
    int64_t now;
    uint64_t read, listener;
  } cases[] = {
      {"a stream that does not play stands still", {4800, 2400, 0, false}, 500 * kMs, 4800, 2400},
      {"a playing stream moves 24 samples a millisecond", {4800, 2400, 0, true}, 10 * kMs, 5040, 2640},
      {"less than a millisecond moves too", {4800, 2400, 0, true}, 125, 4803, 2403},
      {"nothing before the server's word", {4800, 2400, 10 * kMs, true}, 5 * kMs, 4800, 2400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.clock.read_at(c.now), c.read);
    EXPECT_EQ(c.clock.listener_at(c.now), c.listener);
  }
}

// The result is the larger of two estimates: played plus held, and the server's index plus what
// played since. In the fourth case 2400 + 0 loses to 2640 + 480 = 3120; in the last, 2400 + 480 =
// 2880 beats 2400 + 240 = 2640.
TEST(StreamPosition, WhereTheServerReadsIsNeverBehindItsOwnWord) {
  struct Case {
    const char* what;
    uint64_t played, held;
    std::optional<uint64_t> index;
    uint64_t since, read;
  } cases[] = {
      {"no read index: the listener plus what the sink holds", 2400, 480, std::nullopt, 0, 2880},
      {"the guess agrees with the server", 2400, 480, 2880, 0, 2880},
      {"the smoothed listener trails: the server's index holds", 2000, 120, 2880, 0, 2880},
      {"an older index, carried on by what played since", 2400, 0, 2640, 480, 3120},
      {"the guess ahead of an old index", 2400, 480, 2400, 240, 2880},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(server_read(c.played, c.held, c.index, c.since), c.read);
  }
}

// Both counts are distances from the image's base, kept between zero and its length: at 1300 with
// base 1000, 300 are taken, and at 9000 all 500. The third field adds what an earlier stream
// already played, so 200 + 100 gives 300 taken and 200 + 50 gives 250 heard. Once the image is
// over, the positions no longer matter.
TEST(StreamPosition, TakenAndHeardOfTheImage) {
  struct Case {
    const char* what;
    ImageOnStream image;
    uint64_t listener, at;
    size_t taken, heard;
  } cases[] = {
      {"the server has not reached it", {1000, 500, 0, false}, 600, 900, 0, 0},
      {"taken ahead of the listener", {1000, 500, 0, false}, 1100, 1300, 300, 100},
      {"all of it taken", {1000, 500, 0, false}, 1200, 9000, 500, 200},
      {"after an earlier stream played some", {0, 500, 200, false}, 50, 100, 300, 250},
      {"over: all taken and heard", {1000, 500, 0, true}, 0, 0, 500, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.image.taken(c.at), c.taken);
    EXPECT_EQ(c.image.heard(c.listener, c.at), c.heard);
  }
}

// The anchor is kept until the read position passes it by more than the slack: with 120, a read at
// 5120 still gives 5000, but 5121 gives 5121. After a cut the anchor is kept however far the
// server has read.
TEST(StreamPosition, WhereANewImageGoes) {
  struct Case {
    const char* what;
    uint64_t anchor, read_now;
    bool after_cut;
    uint64_t slack, start;
  } cases[] = {
      {"where the caller mixed it, ahead of the server", 5000, 4990, false, 0, 5000},
      {"where the server reads, when it passed that place", 5000, 5024, false, 0, 5024},
      {"a cut stays where the listener was", 5000, 7400, true, 0, 5000},
      {"going on from the last, the guess a few samples past it", 5000, 5004, false, 120, 5000},
      {"going on from the last, a block's guess past it", 5000, 5120, false, 120, 5000},
      {"going on from the last, the server surely past it", 5000, 5121, false, 120, 5121},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(image_start(c.anchor, c.read_now, c.after_cut, c.slack), c.start);
  }
}

// The slack is inclusive: 5480 - 5000 = 480 still holds, and one sample more does not.
TEST(StreamPosition, AnImageAfterAStopGoesAtTheCutOnlyWhileTheListenerIsThere) {
  struct Case {
    const char* what;
    uint64_t cut, listener;
    bool holds;
  } cases[] = {
      {"the listener is still at the cut", 5000, 5000, true},
      {"just past it, within the slack", 5000, 5480, true},
      {"gone on past it: the place is in the past", 5000, 5481, false},
      {"seconds later", 5000, 33800, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cut_place_holds(c.cut, c.listener, 480), c.holds);
  }
}

// Heard is played minus base, limited to what was left: 1240 - 1000 = 240, while 2000 - 1000 is
// capped at 500. A stream that ended before the base gives zero; the positions are unsigned, so a
// bare subtraction would wrap to a huge count.
TEST(StreamPosition, WhatIsLeftWhenAStreamEnds) {
  struct Case {
    const char* what;
    uint64_t base, played;
    size_t left, heard;
  } cases[] = {
      {"the listener had not reached it", 1000, 900, 500, 0},
      {"heard in part", 1000, 1240, 500, 240},
      {"heard to its end", 1000, 2000, 500, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(heard_before_end(ImageOnStream{c.base, c.left, 0, false}, c.played, c.left), c.heard);
  }
}

// Each step: at `at`, something asked of the server or an answer from it;
// then whether it counts as stalled.
TEST(StreamPosition, WhatTheServerOwesRunsFromTheFirstUnansweredAsk) {
  // The two answers differ in what remains owed. After kAnswerMore the wait runs anew from the
  // answer, so one at 800 ms stalls at 1800 ms; after kAnswerDone no wait runs until the next ask.
  enum Kind { kAsk, kAnswerMore, kAnswerDone, kForget, kLook };
  struct Step {
    Kind kind;
    int64_t at;
    bool stalled;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"sounds asked every 300 ms do not restart the clock",
       {{kAsk, 0, false}, {kAsk, 300 * kMs, false}, {kAsk, 600 * kMs, false}, {kAsk, 900 * kMs, false},
        {kLook, 1000 * kMs, true}, {kAsk, 1200 * kMs, true}}},
      {"an open stream's answers keep it going", {{kAsk, 0, false}, {kAnswerMore, 800 * kMs, false},
                                                  {kLook, 1700 * kMs, false}, {kLook, 1800 * kMs, true}}},
      {"answered with nothing more owed: never stalled",
       {{kAsk, 0, false}, {kAnswerDone, 10 * kMs, false}, {kLook, 60000 * kMs, false}}},
      {"a new ask after an answer starts afresh",
       {{kAnswerDone, 0, false}, {kAsk, 5000 * kMs, false}, {kLook, 5999 * kMs, false}, {kLook, 6000 * kMs, true}}},
      {"stalled until the server answers",
       {{kAsk, 0, false}, {kLook, 3000 * kMs, true}, {kAnswerMore, 3100 * kMs, false}}},
      {"a connection given up by choice owes nothing", {{kAsk, 0, false}, {kForget, 10 * kMs, false},
                                                        {kLook, 5000 * kMs, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh clock that its steps share, since every step builds on those before
    // it. The limit is inclusive: an ask at 5000 ms is not stalled at 5999 ms but is at 6000 ms.
    AnswerClock clock(1000 * kMs);
    for (const auto& s : c.steps) {
      switch (s.kind) {
        case kAsk: clock.owe(s.at); break;
        case kAnswerMore: clock.answered(s.at, true); break;
        case kAnswerDone: clock.answered(s.at, false); break;
        case kForget: clock.forget(); break;
        // A look changes nothing; it only lets the check below run at a later time.
        case kLook: break;
      }
      // The check follows the step at the same moment, so an answer must lift a stall at once,
      // while a further ask, as at 1200 ms in the first case, must not.
      EXPECT_EQ(clock.stalled(s.at), s.stalled) << "at " << s.at / kMs << " ms";
    }
  }
}

}  // namespace
}  // namespace nilora
