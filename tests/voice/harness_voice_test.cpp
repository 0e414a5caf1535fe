// The voice and the profile through nilora-harness, as the pages drive them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/harness_fixture.h"

namespace nilora {
namespace {

using nlohmann::json;

class VoiceHarness : public testing::HarnessFixture {
 protected:
  std::vector<json> run(const std::vector<std::string>& lines) {
    auto r = run_harness_at(lines, "2025-03-03T10:00:00");
    std::vector<json> out;
    for (const auto& l : r.out) out.push_back(json::parse(l));
    return out;
  }
};

TEST_F(VoiceHarness, ClipToneStopAndFailingOutput) {
  auto out = run({
      R"({"call":"voice_play","args":{"clip":"hello","kind":"message"}})",
      R"({"advance":1})",
      R"({"call":"ui_sound","args":{"sound":"done"}})",
      R"({"call":"voice_stop","args":{}})",
      R"({"audio":{"failing":true}})",
      R"({"call":"voice_play","args":{"clip":"care","kind":"preview"}})",
      R"({"windows":true})",
  });
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0], json({{"ok", true}}));
  EXPECT_EQ(out[2], json({{"ok", true}}));
  EXPECT_EQ(out[3], json({{"ok", nullptr}}));
  EXPECT_EQ(out[5], json({{"error", "Nilo's voice couldn't play. Check your sound output."}}));
  const json sounds = out[6]["ok"]["sounds"];
  // The tone's image takes the place of the clip's without a stop, so the
  // clip goes on without a break; voice_stop cuts the clip at once and the
  // tone goes on alone from where the listener is.
  ASSERT_EQ(sounds.size(), 5u) << sounds;
  EXPECT_EQ(sounds[0]["wav"], 44 + 139200);  // the whole clip, at volume 65
  EXPECT_GT(sounds[0]["peak"].get<int>(), 10000);
  EXPECT_LE(sounds[0]["peak"].get<int>(), 32767 * 65 / 100);
  EXPECT_EQ(sounds[1]["wav"], 44 + 139200 - 48000) << "the clip goes on one second in";
  EXPECT_EQ(sounds[2], "stop") << "voice_stop cuts the clip";
  EXPECT_EQ(sounds[3]["wav"], 44 + 24 * 310 * 2) << "voice_stop leaves the tone";
  EXPECT_EQ(sounds[4]["wav"], 44 + 116640) << "the refused play was handed over";
  EXPECT_FALSE(out[6]["ok"].contains("soundStops")) << "voice_stop is not a settings stop";
}

TEST_F(VoiceHarness, ProfileRoundTrip) {
  auto out = run({
      R"({"call":"profile_get","args":{}})",
      R"({"call":"profile_set","args":{"patch":{"personality":"coach","chattiness":"loud"}}})",
      R"({"call":"profile_set","args":{"patch":{"personality":"savage"}}})",
  });
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0]["ok"].dump(),
            R"({"chattiness":"normal","daysTogether":1,"foundingFriend":true,"name":null,"personality":"buddy"})");
  EXPECT_EQ(out[1], json({{"error", "unknown chattiness"}}));
  EXPECT_EQ(out[2], json({{"event", "data://changed"}, {"to", "*"}, {"payload", "profile"}}));
  EXPECT_EQ(out[3]["ok"]["personality"], "savage");
}

TEST_F(VoiceHarness, PatchKeyGivenTwiceIsRefusedBeforeAnyChange) {
  auto out = run({
      R"({"call":"profile_set","args":{"patch":{"personality":"coach","personality":"savage"}}})",
      R"({"call":"profile_set","args":{"patch":{"chattiness":"quiet"},"patch":{"chattiness":"chatty"}}})",
      R"({"call":"profile_get","args":{}})",
  });
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0],
            json({{"error", "invalid args `patch` for command `profile_set`: duplicate field `personality`"}}));
  // The argument itself given twice is read as its last value.
  EXPECT_EQ(out[1], json({{"event", "data://changed"}, {"to", "*"}, {"payload", "profile"}}));
  EXPECT_EQ(out[2]["ok"]["chattiness"], "chatty");
  EXPECT_EQ(out[3]["ok"]["personality"], "buddy");
  EXPECT_EQ(out[3]["ok"]["chattiness"], "chatty");
}

}  // namespace
}  // namespace nilora
