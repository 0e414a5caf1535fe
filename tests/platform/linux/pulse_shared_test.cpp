// The sound output's shared state on its own, without a server or a thread:
// where a play puts the image on the stream, what a stop records, and what
// the stream's requests are filled with. The output's tests against a real
// server (audio_pulse_test.cpp) check what a listener hears of these.

#include "platform/linux/pulse_shared.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace nilora::pulse_output {
namespace {

constexpr int64_t kNow = 10'000'000;

// A WAV file's bytes: the header (its content is not read) and `n` samples.
std::vector<uint8_t> wav(size_t n) {
  std::vector<uint8_t> bytes(kWavHeader + 2 * n);
  for (size_t i = 0; i < n; ++i) bytes[kWavHeader + 2 * i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// A stream open for a while, not moving on with the clock: the server reads
// at 5000 and the listener is at 4000, with 10000 written.
void open_stream(Shared& s) {
  s.open = true;
  s.written = 10'000;
  s.clock = StreamClock{5'000, 4'000, kNow, false};
}

TEST(PulseShared, APlayPutsTheImageWhereTheCallerMixedItOrWhereTheServerHasNotRead) {
  const uint64_t unread = 5'000 + kBlockSamples + kLeadMarginSamples;  // committed(): read index plus the lead
  const uint64_t left_behind = 4'000 - kBlockSamples - kLeadMarginSamples - 1;  // the listener is at 4000
  struct Case {
    const char* name;
    // The state a play finds.
    bool open = false;
    bool no_server = false;
    bool stalled = false;
    std::optional<uint64_t> resume_at = std::nullopt;
    std::optional<uint64_t> taken_at = std::nullopt;
    std::optional<uint64_t> last_image_at = std::nullopt;  // an image of 2000 samples, sent
    // What the play does.
    bool kept = true;
    uint64_t base = 0;
    bool after_cut = false;
    bool continues = false;
  };
  const Case cases[] = {
      {.name = "no stream: it begins the next one"},
      {.name = "no server: refused", .no_server = true, .kept = false},
      {.name = "a server that owes an answer too long: refused", .stalled = true, .kept = false},
      {.name = "after a stop, at the cut", .open = true, .resume_at = 4'000, .base = 4'000, .after_cut = true},
      {.name = "after a stop the listener left behind, where any new sound goes",
       .open = true,
       .resume_at = left_behind,
       .base = unread},
      {.name = "where the caller saw the last one taken",
       .open = true,
       .taken_at = 5'100,
       .base = 5'100,
       .continues = true},
      {.name = "a taken place the server read past, where any new sound goes",
       .open = true,
       .taken_at = 4'900,
       .base = unread},
      {.name = "not before the last image's place", .open = true, .last_image_at = 6'000, .base = 6'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shared s;
    if (c.open) open_stream(s);
    s.no_server = c.no_server;
    if (c.stalled) s.answers.owe(kNow - kAnswerLimitUs);
    s.resume_at = c.resume_at;
    s.taken_at = c.taken_at;
    if (c.last_image_at) {
      s.samples.assign(2'000, 1);
      s.image = ImageOnStream{*c.last_image_at, 2'000, 0, false};
      s.sent = true;
    }
    const uint64_t generation = s.generation;
    EXPECT_EQ(s.hand_over(wav(300), kNow), c.kept);
    EXPECT_EQ(s.image_waiting, c.kept);
    EXPECT_EQ(s.look_now, c.no_server);
    // Whatever the answer, the places of the last answers and of the stop are spent.
    EXPECT_FALSE(s.taken_at || s.heard_at || s.resume_at);
    if (!c.kept) {
      EXPECT_EQ(s.generation, generation);
      continue;
    }
    EXPECT_EQ(s.generation, generation + 1);
    EXPECT_EQ(s.samples.size(), 300u);
    EXPECT_EQ(s.samples[0], 1);
    EXPECT_EQ(s.image.base, c.base);
    EXPECT_EQ(s.image.length, 300u);
    EXPECT_EQ(s.after_cut, c.after_cut);
    EXPECT_EQ(s.continues, c.continues);
    EXPECT_FALSE(s.placed || s.sent || s.started || s.live);
  }
}

TEST(PulseShared, AStopCutsWhereTheCallerLastSawTheListenerAndKeepsAnEarlierCut) {
  Shared s;
  open_stream(s);
  s.samples.assign(100, 1);
  s.heard_at = 4'500;
  s.cut(kNow);
  EXPECT_EQ(s.cut_at, 4'500u);
  EXPECT_EQ(s.resume_at, 4'500u);
  EXPECT_TRUE(s.samples.empty());
  EXPECT_FALSE(s.heard_at);

  // A second stop before the thread carried out the first: the silence
  // still begins at the first, what follows goes where the listener is now.
  s.clock.played = 4'700;
  s.cut(kNow);
  EXPECT_EQ(s.cut_at, 4'500u);
  EXPECT_EQ(s.resume_at, 4'700u);
}

TEST(PulseShared, ARequestIsFilledWithTheImageWhereItLiesAndSilenceElsewhere) {
  struct Case {
    const char* name;
    uint64_t from;
    std::vector<int16_t> expected;
    bool went;
  };
  const Case cases[] = {
      {"around the image", 98, {0, 0, 7, 8, 9, 0}, true},
      {"its end", 101, {8, 9, 0}, true},
      {"before it", 90, {0, 0, 0, 0}, false},
      {"after it", 103, {0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shared s;
    s.samples = {7, 8, 9};
    s.image = ImageOnStream{100, 3, 0, false};
    std::vector<int16_t> out(c.expected.size(), -1);
    EXPECT_EQ(s.fill(out.data(), c.from, out.size()), c.went);
    EXPECT_EQ(out, c.expected);
  }
  Shared none;
  std::vector<int16_t> out(4, -1);
  EXPECT_FALSE(none.fill(out.data(), 0, out.size()));
  EXPECT_EQ(out, std::vector<int16_t>(4, 0));
}

}  // namespace
}  // namespace nilora::pulse_output
