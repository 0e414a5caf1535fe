// The voice clips, the interface tones, the mixer, the gates of voice_play and
// ui_sound, and the stops, on the recording sound output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>

#include "support/test_app.h"
#include "voice/clips.h"
#include "voice/voice.h"

namespace nilora {
namespace {

using json = nlohmann::json;

// Copies the bytes out, since a header field need not be aligned for a direct read. The bytes are
// taken in the machine's own order, which matches a WAV's little-endian fields on little-endian
// machines. The caller must keep at + 4 within the span.
uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t u16_at(std::span<const uint8_t> b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}
// Sample k of a mono 16-bit image: the samples start after the 44 header bytes and take two bytes
// each, so sample 3 is read at byte 50. There is no check of k against the length; tests compare
// the size first.
int16_t sample_at(const std::vector<uint8_t>& wav, size_t k) {
  int16_t s;
  std::memcpy(&s, wav.data() + 44 + 2 * k, 2);
  return s;
}

// `bytes` is the length of the sample data without the header. Each syllable is a start and a
// length, not a start and an end.
struct ClipCase {
  const char* name;
  uint32_t bytes;
  std::vector<std::pair<int, int>> syllables;  // ms
};

// At 24000 samples of two bytes a second, one millisecond is 48 bytes: hello's 139200 bytes are
// 2900 ms, and its last syllable ends at 1490 + 1270 = 2760 ms. A clip that is recorded again
// needs its length and its syllables changed here together.
const std::vector<ClipCase> kClips = {
    {"hello", 139200, {{40, 1090}, {1490, 1270}}},
    {"hello2", 127680, {{50, 1030}, {1340, 1180}}},
    {"care", 116640, {{50, 860}, {1480, 760}}},
    {"care2", 120480, {{50, 950}, {1460, 920}}},
    {"curious", 98400, {{40, 560}, {1250, 670}}},
    {"curious2", 95520, {{50, 580}, {1200, 670}}},
    {"happy", 126720, {{70, 320}, {450, 480}, {1210, 420}, {1710, 750}}},
    {"happy2", 124320, {{30, 260}, {350, 430}, {1190, 1270}}},
    {"sleepy", 138720, {{50, 1060}, {1540, 1180}}},
    {"sleepy2", 151680, {{40, 1190}, {1720, 1300}}},
    {"love", 142560, {{40, 980}, {1500, 280}, {1880, 980}}},
    {"love2", 129600, {{60, 890}, {1510, 190}, {1790, 790}}},
    {"surprised", 106080, {{30, 440}, {800, 160}, {1150, 930}}},
    {"surprised2", 101280, {{50, 480}, {890, 130}, {1100, 860}}},
};

TEST(VoiceClips, HeadersLengthsAndSyllableWindows) {
  // The loop below looks up only the names in the table, so this count is what catches an embedded
  // clip without a row.
  EXPECT_EQ(embedded_clip_names().size(), kClips.size());
  for (const auto& c : kClips) {
    SCOPED_TRACE(c.name);
    auto wav = embedded_clip_wav(c.name);
    ASSERT_EQ(wav.size(), 44u + c.bytes);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + bytes - 8.
    EXPECT_EQ(u32_at(wav, 4), 36 + c.bytes);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(u32_at(wav, 16), 16u);
    EXPECT_EQ(u16_at(wav, 20), 1u);  // PCM
    EXPECT_EQ(u16_at(wav, 22), 1u);  // mono
    EXPECT_EQ(u32_at(wav, 24), 24000u);
    // Bytes a second, which must agree with the fields around it: 24000 samples of one channel and
    // two bytes. The 2 below is the size of one such sample frame.
    EXPECT_EQ(u32_at(wav, 28), 48000u);
    EXPECT_EQ(u16_at(wav, 32), 2u);
    EXPECT_EQ(u16_at(wav, 34), 16u);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(u32_at(wav, 40), c.bytes);

    auto s = clip_samples(c.name);
    ASSERT_EQ(s.size(), c.bytes / 2);
    std::vector<bool> voiced(s.size(), false);
    for (auto [at, ms] : c.syllables) {
      int peak = 0;
      // 24 samples make a millisecond, so hello's first syllable, 40 ms in and 1090 ms long,
      // covers samples 960 up to 27120. The second bound keeps a syllable that runs past the
      // clip's end from writing outside `voiced`.
      for (size_t k = at * 24; k < static_cast<size_t>(at + ms) * 24 && k < s.size(); ++k) {
        voiced[k] = true;
        peak = std::max(peak, std::abs(int{s[k]}));
      }
      EXPECT_GT(peak, 3000) << "syllable at " << at << " is heard";
    }
    // Counted first and checked once, so a shifted clip gives one failure with a number instead of
    // one for each sample.
    size_t stray = 0;
    for (size_t k = 0; k < s.size(); ++k)
      if (!voiced[k] && s[k] != 0) ++stray;
    EXPECT_EQ(stray, 0u) << "silent outside the syllables, so the mouth matches";
  }
  // An unknown name gives an empty result and no error; a caller has to check for it before
  // playing.
  EXPECT_TRUE(clip_samples("nope").empty());
}

// ---- Mixer and tones

TEST(VoiceMixer, GainsClampingAndHeader) {
  // The gains are percentages. The expected image is as long as the longer input, and the shorter
  // one adds nothing past its end.
  struct Case {
    std::vector<int16_t> a;
    uint32_t gain_a;
    std::vector<int16_t> b;
    uint32_t gain_b;
    std::vector<int16_t> expected;
  };
  // Two full samples add up to 65534 and are held at 32767, where plain 16-bit arithmetic would
  // wrap to a loud click; -32768 twice is held at -32768 in the same way. -1001 at 65 gives
  // -650.65, so rounding down would show as -651. A gain of 0 leaves the other input as it was.
  const std::vector<Case> cases = {
      {{1000}, 65, {}, 100, {650}},
      {{-1001}, 65, {}, 100, {-650}},  // truncates toward zero
      {{32767, 32767}, 100, {32767}, 100, {32767, 32767}},
      {{-32768}, 100, {-32768, 5}, 100, {-32768, 5}},
      {{1000}, 250, {}, 100, {1000}},  // above 100 counts as 100
      {{100, 100, 100}, 50, {10}, 0, {50, 50, 50}},
  };
  for (const auto& c : cases) {
    MixInput in[] = {{c.a, c.gain_a}, {c.b, c.gain_b}};
    auto wav = mix_wav(in);
    ASSERT_EQ(wav.size(), 44 + 2 * c.expected.size());
    for (size_t k = 0; k < c.expected.size(); ++k) EXPECT_EQ(sample_at(wav, k), c.expected[k]);
  }
  // 100 samples are 200 data bytes: 244 with the header, and 236 in the RIFF size field, which
  // leaves out 8.
  std::vector<int16_t> hundred(100, 7);
  MixInput one[] = {{hundred, 100}};
  auto wav = mix_wav(one);
  EXPECT_EQ(wav.size(), 244u);
  EXPECT_EQ(u32_at(wav, 4), 236u);
  EXPECT_EQ(u32_at(wav, 40), 200u);
}

TEST(VoiceMixer, TrackRemainingFromWhatTheOutputTook) {
  // The second number is what the output took before the present image, and the argument is what
  // it took of this one. Both come off the 2400 samples: with 600 and 1799 one sample is left.
  // Past the end the answer is empty; an unsigned subtraction without a check would give a huge
  // length instead.
  VoiceTrack t{std::vector<int16_t>(2400, 1), 600, 100};  // 600 taken with earlier images
  EXPECT_EQ(track_remaining(t, 0).size(), 1800u);
  EXPECT_EQ(track_remaining(t, 600).size(), 1200u);
  EXPECT_EQ(track_remaining(t, 1799).size(), 1u);
  EXPECT_TRUE(track_remaining(t, 1800).empty());
  EXPECT_TRUE(track_remaining(t, 5000).empty());
}

TEST(VoiceTones, LengthsNotesAndUnknown) {
  auto snooze = synth_ui_sound("snooze");
  ASSERT_TRUE(snooze);
  // 7080 samples are 295 ms at 24 a millisecond, and the second note's start at 2280 is 95 ms in.
  ASSERT_EQ(snooze->size(), 7080u);
  // Only the first note sounds before 2280; the second begins there at zero
  // and rises within its 4 ms attack.
  auto first = synth_ui_sound("snooze");
  EXPECT_EQ(*first, *snooze) << "deterministic";
  // The last sample before the second note is not silent, so the first note is still sounding when
  // the next one starts.
  EXPECT_NE((*snooze)[2279], 0);
  auto done = synth_ui_sound("done");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->size(), 24u * 310);
  int peak = 0;
  // Widened to int before abs, so a sample of -32768 counts as 32768 and fails the upper limit
  // below.
  for (int16_t s : *done) peak = std::max(peak, std::abs(int{s}));
  EXPECT_GT(peak, 5000);
  EXPECT_LE(peak, 32767);
  for (const char* name : {"tap", "open", "send", "skip", "undo"}) EXPECT_TRUE(synth_ui_sound(name)) << name;
  auto unknown = synth_ui_sound("boom");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "unknown sound");
}

// ---- Commands through the app

struct VoiceRig {
  // Plays from the pet window are refused while that window is hidden, so it is shown first. The
  // log is then emptied, so that tests count only their own sounds. `t` is a member and is fully
  // built before this body runs.
  VoiceRig() {
    (void)t.fake.window_visibility.show("pet");
    (void)t.fake.audio.take_log();
  }
  // The reply has three outcomes: true when the clip was started, false when a gate refused it,
  // and an error for a bad argument or a failing output. Tests that read `*play(...)` expect one
  // of the first two.
  CommandReply play(const std::string& clip, const std::string& kind = "message", const std::string& window = "pet") {
    return t.call("voice_play", {{"clip", clip}, {"kind", kind}}, window);
  }
  // Replaces the whole snapshot, so flags from an earlier call do not add up. The lock is let go
  // on return, before the next command needs the scheduler's state.
  void set_pet(PetState p) {
    auto held = t.state().scheduler.state.lock();
    (*held)->pet_snapshot = p;
  }
  TestApp t;
};

// Gives each test a rig of its own with `play`, `set_pet` and `t` in reach. Tests that need a new
// app for each row build a VoiceRig themselves.
class VoiceCommands : public ::testing::Test, public VoiceRig {};

TEST(VoiceGates, Table) {
  // `plays` is the expected answer of voice_play and `sound_plays` that of ui_sound. The kind goes
  // to voice_play only, as a tone has none.
  struct Case {
    const char* what;
    std::function<void(VoiceRig&)> setup;
    std::string kind;
    bool plays;
    bool sound_plays;
  };
  PetState focus;
  focus.focus = FocusShown{};
  // The hidden window, volume 0, a meeting, quiet mode, a busy desktop and quiet time silence
  // both. Voice off, away, not present and a focus session silence the voice and leave the tones,
  // as these answer the user's own clicks; a preview passes even in focus. Action sounds off
  // silences the tones alone.
  const std::vector<Case> cases = {
      {"everything allows it", [](VoiceRig&) {}, "message", true, true},
      {"hidden pet window", [](VoiceRig& f) { f.t.fake.window_visibility.hide("pet"); }, "message", false, false},
      {"voice off", [](VoiceRig& f) { f.t.call("prefs_set", {{"patch", {{"voiceEnabled", false}}}}); }, "message",
       false, true},
      {"action sounds off", [](VoiceRig& f) { f.t.call("prefs_set", {{"patch", {{"actionSounds", false}}}}); },
       "message", true, false},
      {"volume 0", [](VoiceRig& f) { f.t.call("prefs_set", {{"patch", {{"voiceVolume", 0}}}}); }, "message",
       false, false},
      {"meeting", [](VoiceRig& f) { PetState p; p.meeting = true; f.set_pet(p); }, "message", false, false},
      {"quiet mode", [](VoiceRig& f) { PetState p; p.dnd = true; f.set_pet(p); }, "message", false, false},
      {"away", [](VoiceRig& f) { PetState p; p.away = true; f.set_pet(p); }, "message", false, true},
      {"focus, message", [focus](VoiceRig& f) { f.set_pet(focus); }, "message", false, true},
      {"focus, preview", [focus](VoiceRig& f) { f.set_pet(focus); }, "preview", true, true},
      {"probe busy", [](VoiceRig& f) { ContextAnswers a; a.busy = true; f.t.fake.context.set(a); }, "message", false, false},
      {"quiet time", [](VoiceRig& f) { ContextAnswers a; a.quiet_time = true; f.t.fake.context.set(a); }, "message", false, false},
      {"not present", [](VoiceRig& f) { ContextAnswers a; a.not_present = true; f.t.fake.context.set(a); }, "message", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new rig for each row, since preferences, the pet's snapshot and the probe's answers would
    // otherwise carry over into the next one.
    VoiceRig f;
    c.setup(f);
    auto r = f.play("hello", c.kind);
    // A refusal by a gate is a successful answer of false. Checking for an error first keeps a
    // broken command from passing as a closed gate.
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, c.plays);
    // Asked right after the clip on the same rig, so the first row also shows that a playing clip
    // doesn't keep a tone from starting.
    auto s = f.t.call("ui_sound", {{"sound", "tap"}}, "pet");
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(*s, c.sound_plays);
  }
}

TEST_F(VoiceCommands, HiddenPetMattersOnlyToThePetWindow) {
  t.fake.window_visibility.hide("pet");
  EXPECT_EQ(*play("hello", "message", "pet"), false);
  EXPECT_EQ(*play("hello", "message", "settings"), true);
}

TEST_F(VoiceCommands, ReactionsAreHeldBackFor2500Ms) {
  // The message at 0 ms holds back the reaction at 2400 ms. The message at 2400 and the preview at
  // 4800 play whatever came before them. The last reaction comes at 7300 ms, exactly 2500 after
  // the preview, and plays: the limit itself is enough.
  EXPECT_EQ(*play("happy", "message"), true);
  t.fake.clock.advance_ms(2400);
  EXPECT_EQ(*play("happy", "reaction"), false);
  EXPECT_EQ(*play("happy", "message"), true) << "messages are never held back";
  t.fake.clock.advance_ms(2400);
  EXPECT_EQ(*play("happy", "preview"), true);
  t.fake.clock.advance_ms(2500);
  EXPECT_EQ(*play("happy", "reaction"), true);
}

TEST_F(VoiceCommands, ErrorsAfterTheGates) {
  auto r = play("shout");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "unknown Nilo voice");
  auto kind = t.call("voice_play", {{"clip", "hello"}, {"kind", "song"}}, "pet");
  ASSERT_FALSE(kind);
  EXPECT_NE(kind.error().find("unknown variant `song`"), std::string::npos) << kind.error();
  // A long word the caller sent is not repeated whole.
  auto long_kind = t.call("voice_play", {{"clip", "hello"}, {"kind", std::string(100'000, 's')}}, "pet");
  ASSERT_FALSE(long_kind);
  EXPECT_LT(long_kind.error().size(), 200u) << long_kind.error().substr(0, 200);
  auto sound = t.call("ui_sound", {{"sound", "boom"}}, "pet");
  ASSERT_FALSE(sound);
  EXPECT_EQ(sound.error(), "unknown sound");
  // With the voice off, the same unknown clip that gave an error above now answers false.
  t.call("prefs_set", {{"patch", {{"voiceEnabled", false}}}});
  EXPECT_EQ(*play("shout"), false) << "a refused gate answers before the name is looked up";
}

TEST_F(VoiceCommands, FailingOutput) {
  t.fake.audio.set_failing(true);
  // The clip reports the failure to the page as an error, while a tone below only answers false.
  // In both cases the track must be gone again, or a later mix would bring the sound back.
  auto r = play("hello");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Nilo's voice couldn't play. Check your sound output.");
  EXPECT_FALSE(t.state().voice.state.lock().value()->voice_track);
  EXPECT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), false);
  EXPECT_FALSE(t.state().voice.state.lock().value()->ui_track) << "a tone that did not start never starts late";
  t.fake.audio.set_failing(false);
  // The failed clip does not count as a start for the reaction rule.
  EXPECT_EQ(*play("hello", "reaction"), true);
}

TEST_F(VoiceCommands, ToneMidClipKeepsTheClipsPlaceAndVoiceStopKeepsTheTone) {
  ASSERT_EQ(*play("hello"), true);
  t.fake.clock.advance_ms(1000);
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "done"}}, "pet"), true);
  auto plays = t.fake.audio.plays();
  ASSERT_EQ(plays.size(), 2u);
  const size_t clip = clip_samples("hello").size();
  // One second is 24000 samples. Of hello's 69600, the second image holds the remaining 45600,
  // which makes 44 + 91200 bytes.
  EXPECT_EQ(plays[1].size(), 44 + 2 * (clip - 24000)) << "the clip goes on from 1 s in";
  // Past the tone's end the mix is the clip alone, at its own place.
  const size_t k = 24 * 400;
  EXPECT_EQ(sample_at(plays[1], k), clip_samples("hello")[24000 + k] * 65 / 100);

  (void)t.fake.audio.take_log();
  t.fake.clock.advance_ms(100);
  ASSERT_TRUE(t.call("voice_stop"));
  auto log = t.fake.audio.take_log();
  // The cut ends the whole mixed image, so the tone has to be handed over again without the clip.
  // 100 ms of it were taken: 7440 - 2400 leaves 5040 samples.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].stop) << "the clip is cut";
  EXPECT_EQ(log[1].wav.size(), 44u + 2 * (24 * 310 - 2400)) << "the tone plays on alone";
  // 400 ms after the tone began its 310 ms are over, so this second stop finds no track with
  // samples left.
  t.fake.clock.advance_ms(300);
  ASSERT_TRUE(t.call("voice_stop"));
  EXPECT_TRUE(t.fake.audio.take_log().empty()) << "nothing left to cut: the output plays out what it took";
}

// The stops that quiet mode, hiding the pet and voice_stop make, while the
// sound server holds 200 ms of what the output took: an interface tone is
// heard to its end, a clip is cut at once.
TEST(VoiceStops, OnlyATrackWithSamplesLeftIsCut) {
  // Three ways to the same stop, run through the same checks. A fatal assertion inside one of
  // these lambdas leaves only the lambda; the checks that follow still run.
  const std::vector<std::pair<const char*, std::function<void(VoiceRig&)>>> stops = {
      {"voice_stop", [](VoiceRig& f) { ASSERT_TRUE(f.t.call("voice_stop")); }},
      {"quiet mode on", [](VoiceRig& f) { ASSERT_TRUE(f.t.call("dnd_set", {{"on", true}})); }},
      {"pet_hide", [](VoiceRig& f) { ASSERT_TRUE(f.t.call("pet_hide", json::object(), "pet")); }},
  };
  const size_t tap = synth_ui_sound("tap")->size();
  for (const auto& [what, stop] : stops) {
    // The tap is 45 ms or 1080 samples long. After 0 and 20 ms it has 1080 and 600 samples left
    // and is handed over again; from 60 ms on it is over. The clip is still running at all five
    // times.
    for (int64_t after_ms : {0, 20, 60, 150, 200}) {
      SCOPED_TRACE(std::string(what) + " " + std::to_string(after_ms) + " ms after");
      {
        VoiceRig f;
        // The output holds 200 ms it has taken but not yet played, so at these times nothing of
        // the tap has been heard.
        f.t.fake.audio.set_held_ms(200);
        ASSERT_EQ(*f.t.call("ui_sound", {{"sound", "tap"}}, "pet"), true);
        f.t.fake.clock.advance_ms(after_ms);
        (void)f.t.fake.audio.take_log();
        stop(f);
        const auto log = f.t.fake.audio.take_log();
        // The rest of the tap is handed over again while it has samples left; once it is over, nothing.
        ASSERT_EQ(log.size(), tap > static_cast<size_t>(24 * after_ms) ? 1u : 0u);
        for (const auto& e : log) {
          EXPECT_FALSE(e.stop) << "a tap with nothing else playing is never stopped";
          // The rest is counted from what the output took, not from what was heard: nothing is cut
          // here, so the held part still sounds. The subtraction is unsigned, and the size check
          // above keeps it from running below zero once the tap is over.
          EXPECT_EQ(e.wav.size(), 44 + 2 * (tap - 24 * after_ms)) << "only the rest of the tap, where it stands";
        }
      }
      {
        VoiceRig f;
        f.t.fake.audio.set_held_ms(200);
        ASSERT_EQ(*f.play("hello"), true);
        f.t.fake.clock.advance_ms(after_ms);
        (void)f.t.fake.audio.take_log();
        stop(f);
        auto log = f.t.fake.audio.take_log();
        // One entry means the stop alone: with no tone beside the clip, nothing is handed over
        // after it.
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].stop) << "the clip ends at once";
      }
    }
  }
}

TEST_F(VoiceCommands, AToneUnderACutClipGoesOnFromWhereTheListenerIs) {
  t.fake.audio.set_held_ms(200);
  ASSERT_EQ(*play("hello"), true);
  t.fake.clock.advance_ms(1000);
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "done"}}, "pet"), true);
  t.fake.clock.advance_ms(250);  // 250 ms taken, 50 ms of it heard
  (void)t.fake.audio.take_log();
  ASSERT_TRUE(t.call("voice_stop"));
  auto log = t.fake.audio.take_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].stop);
  // A stop also throws away the 200 ms the output still held, so the tone must go back to what was
  // heard: 250 - 200 = 50 ms. From sample 1200 on, 6240 of its 7440 samples are left.
  EXPECT_EQ(log[1].wav.size(), 44u + 2 * (24 * 310 - 24 * 50));
  auto done = synth_ui_sound("done");
  EXPECT_EQ(sample_at(log[1].wav, 0), (*done)[24 * 50] * 65 / 100);

  // A tap that the output took whole but the listener has not heard yet is
  // played again after the cut, from where the listener is.
  t.fake.clock.advance_ms(1000);
  ASSERT_EQ(*play("hello"), true);
  t.fake.clock.advance_ms(500);
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), true);
  t.fake.clock.advance_ms(150);  // all 45 ms taken, 0 heard
  (void)t.fake.audio.take_log();
  ASSERT_TRUE(t.call("voice_stop"));
  log = t.fake.audio.take_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].stop);
  // 150 ms after the hand-over the 200 ms held reach back past the tap's start, so none of it was
  // heard and all 1080 samples are sent again.
  EXPECT_EQ(log[1].wav.size(), 44u + 2 * 24 * 45) << "the whole tap";

  // A stop of both tracks cuts the tone the same way; once the tone has all
  // been taken, it changes nothing.
  t.fake.clock.advance_ms(1000);
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "done"}}, "pet"), true);
  t.fake.clock.advance_ms(100);
  (void)t.fake.audio.take_log();
  t.state().voice_sounds.stop_all_sounds();
  log = t.fake.audio.take_log();
  // A single entry: unlike voice_stop, this stop does not hand the tone's rest over again.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].stop);
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), true);
  // 60 ms is past the tap's 45, so the output has taken all of it. No stop is sent, and the part
  // it still holds is heard.
  t.fake.clock.advance_ms(60);
  (void)t.fake.audio.take_log();
  t.state().voice_sounds.stop_all_sounds();
  EXPECT_TRUE(t.fake.audio.take_log().empty());
}

// A sound server may start a stream a second or more after the hand-over.
// Where a sound stands, and when it is over, follow what the output took.
TEST_F(VoiceCommands, ASoundServerThatStartsLateLosesNothing) {
  // The output takes nothing for 1300 ms after each hand-over, and the delay begins anew with
  // every image. Positions worked out from the time passed would skip the start of the clip.
  t.fake.audio.set_start_delay_ms(1300);
  const size_t clip = clip_samples("sleepy2").size();
  ASSERT_EQ(*play("sleepy2"), true);
  t.fake.clock.advance_ms(1000);
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), true);
  auto plays = t.fake.audio.plays();
  ASSERT_EQ(plays.size(), 2u);
  EXPECT_EQ(plays[1].size(), 44 + 2 * clip) << "nothing of the clip was taken yet: all of it is in the mix";

  // Long past the clip's own length, the output is still on it: the
  // scheduler's housekeeping keeps the tracks.
  t.fake.clock.advance_ms(3200);
  // False means that nothing was cleared. 4200 ms have passed for a clip of 3160 ms, yet only 3200
  // - 1300 = 1900 ms of it were taken.
  EXPECT_FALSE(sound_housekeeping(t.state().voice, &t.fake.audio));
  EXPECT_TRUE(t.state().voice.state.lock().value()->voice_track);
  // A tone now joins the clip where the output stands in it.
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), true);
  plays = t.fake.audio.plays();
  ASSERT_EQ(plays.size(), 3u);
  EXPECT_EQ(plays[2].size(), 44 + 2 * (clip - 24 * (3200 - 1300))) << "the clip goes on from 1.9 s in";

  // 3160 - 1900 = 1260 ms of the clip were left at the third hand-over. With its delay of 1300 ms
  // the output is done after 2560 ms, just inside these 2600.
  t.fake.clock.advance_ms(1300 + 1300);
  ASSERT_TRUE(sound_housekeeping(t.state().voice, &t.fake.audio));
  auto held = t.state().voice.state.lock();
  EXPECT_FALSE((*held)->voice_track || (*held)->ui_track);
  EXPECT_TRUE((*held)->mixed_wav.empty());
  // The log was not emptied during this test, so this covers all three hand-overs and the
  // housekeeping: a new image replaces the old one without a stop.
  for (const auto& e : t.fake.audio.take_log()) EXPECT_FALSE(e.stop) << "what the output took is still heard";
}

TEST_F(VoiceCommands, SettingsStopsReachTheVoice) {
  ASSERT_EQ(*play("hello"), true);
  ASSERT_EQ(*t.call("ui_sound", {{"sound", "done"}}, "pet"), true);
  (void)t.call("prefs_set", {{"patch", {{"voiceVolume", 40}}}});
  // Taken after the last command and held to the end of the test, as the commands above need this
  // lock themselves.
  auto held = t.state().voice.state.lock();
  ASSERT_TRUE(held);
  EXPECT_FALSE((*held)->voice_track || (*held)->ui_track);
  EXPECT_TRUE((*held)->mixed_wav.empty());
}

TEST_F(VoiceCommands, PoisonedVoiceLock) {
  // A poisoned lock stays refused, so the play must answer with an error. The two stops have no
  // way to report one and have to return quietly.
  t.state().voice.state.poison();
  auto r = play("hello");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "database is busy after an earlier crash");
  t.state().voice_sounds.stop_voice_clip();  // does nothing, does not throw
  t.state().voice_sounds.stop_all_sounds();
}

// A probe that may block (it starts a process on Linux) must not hold the
// connection: every other command would wait for it.
class LockCheckingProbe final : public ContextProbe {
 public:
  explicit LockCheckingProbe(Db& db) : db_(db) {}
  UserContext probe() override {
    // The attempt runs on another thread, since the calling thread may be the one that holds the
    // connection. If it does, the attempt blocks and is not ready within the two seconds.
    auto free = std::async(std::launch::async, [this] { return db_.file.lock_and_check().has_value(); });
    connection_free = free.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // Kept in a member because the future of std::async waits for its task when it is destroyed.
    // Dropped here while the caller holds the connection, it would wait for that caller, which
    // itself waits for this probe.
    pending = std::move(free);
    return {};
  }
  CallScan scan_in_call() override { return {}; }
  bool connection_free = false;
  std::future<bool> pending;

 private:
  Db& db_;
};

// The tone's gate reads only busy and quiet time, and asks only for those: the
// whole probe may start a process (the session's state on Linux), which the
// first click after a pause would wait for. The voice's gate reads presence.
class CountingProbe final : public ContextProbe {
 public:
  // Answers with a default context whatever `busy` says, so the two kinds of probe can be told
  // apart by their effect as well as by their counts.
  UserContext probe() override {
    ++whole;
    return {};
  }
  UserContext probe_busy_or_quiet() override {
    ++busy_or_quiet;
    return {.busy = busy};
  }
  CallScan scan_in_call() override { return {}; }
  int whole = 0;
  int busy_or_quiet = 0;
  bool busy = false;
};

TEST_F(VoiceCommands, AToneAsksTheDesktopOnlyWhetherTheUserIsBusyOrInQuietTime) {
  CountingProbe probe;
  // The app keeps a bare pointer to a local object and outlives the test body, so the fake's own
  // context must be put back before the end.
  t.fake.platform.context = &probe;
  EXPECT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), true);
  probe.busy = true;
  EXPECT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), false);
  // One narrow question for each tone, the refused one included.
  EXPECT_EQ(probe.busy_or_quiet, 2);
  EXPECT_EQ(probe.whole, 0);
  // Plays although `busy` is still set, as the voice asks the whole probe, which leaves it out.
  EXPECT_EQ(*play("hello"), true);
  EXPECT_EQ(probe.whole, 1);
  t.fake.platform.context = &t.fake.context;
}

TEST_F(VoiceCommands, ProbeRunsBeforeTheConnectionIsTaken) {
  LockCheckingProbe probe(t.state().db);
  t.fake.platform.context = &probe;
  EXPECT_EQ(*play("hello"), true);
  EXPECT_TRUE(probe.connection_free);
  // Reset, so the tone's check can't pass on the answer the clip left behind.
  probe.connection_free = false;
  EXPECT_EQ(*t.call("ui_sound", {{"sound", "tap"}}, "pet"), true);
  EXPECT_TRUE(probe.connection_free);
  // The task uses the app's database, so it has to be finished before the test ends and the app
  // goes away.
  if (probe.pending.valid()) probe.pending.wait();
  t.fake.platform.context = &t.fake.context;
}

}  // namespace
}  // namespace nilora
