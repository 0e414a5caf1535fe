// A call's argument text decoded as the shell and the harness decode it.
#include "lib/call_args.h"

#include <gtest/gtest.h>

#include "lib/args.h"

namespace nilora {
namespace {

using nlohmann::json;

TEST(CallArgs, TextThatCannotBeReadIsNamedByTheArgumentItStoppedIn) {
  const std::string in_text = "invalid args `text` for command `note_capture`: ";
  const std::string whole = "command note_capture arguments are not valid JSON: ";
  struct Case {
    const char* text;
    std::string answer;
  };
  const std::vector<Case> cases = {
      // The halves of an emoji apart: what a page's string cut at a length sends.
      {R"({"text":"cut \ud83d"})", in_text + "lone surrogate `\\ud83d` in a string"},
      {R"({"text":"\ude00 after"})", in_text + "lone surrogate `\\ude00` in a string"},
      // A first half followed by an escape that is no second half; the case of
      // the hex digits does not matter.
      {R"({"text":"\uD83D\u0041"})", in_text + "lone surrogate `\\ud83d` in a string"},
      // A whole pair before the lone half is passed over.
      {R"({"text":"\ud83d\ude00 \\ud800 \ud800"})", in_text + "lone surrogate `\\ud800` in a string"},
      // Deep inside an argument's record, the argument is still the one named.
      {R"({"id":"a","input":{"title":"t","items":[{"x":"\udfff"}]}})",
       "invalid args `input` for command `note_capture`: lone surrogate `\\udfff` in a string"},
      {R"({"id":"a","input":{"title":"t","text":nul}})",
       "invalid args `input` for command `note_capture`: invalid literal"},
      // Outside every argument's value: the arguments as a whole.
      {R"({"\ud800":"x"})", whole + "lone surrogate `\\ud800` in a string"},
      {R"({"text":"a")", whole + "unexpected end of input; expected '}'"},
      {"", whole + "unexpected end of input; expected '[', '{', or a literal"},
      {"undefined", whole + "invalid literal"},
      // The text read holds the reader's own words and bytes that are not UTF-8.
      {"{\"'; expected HH\xd4\xcf}d{}", whole + "invalid string: ill-formed UTF-8 byte"},
      // A fault inside a string value: the caller's words before it stay out,
      // the reader's own among them.
      {"{\"text\":\"call me'; expected the caller's words\x01\"}",
       in_text + "invalid string: control character U+0001 (SOH) must be escaped to \\u0001"},
      {"{\"text\":\"no end'; expected '}'", in_text + "invalid string: missing closing quote"},
      {R"({"text":-x})", in_text + "invalid number; expected digit after '-'"},
      {R"({"text" 1})", in_text + "unexpected number literal; expected ':'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = decode_call_args("note_capture", c.text);
    ASSERT_FALSE(r.has_value()) << r->dump();
    EXPECT_EQ(r.error(), c.answer);
    // The answer travels to the page as JSON: it must be valid UTF-8.
    EXPECT_NO_THROW((void)json(r.error()).dump());
  }
}

TEST(CallArgs, AnAnswerNamesTheArgumentAndTheFaultButNeverRepeatsWhatWasSent) {
  const std::string digits(10'000'000, '7');
  const std::string long_name(5'000, 'k');
  // "ü" is two bytes: a cut between them steps back to the character's start.
  const std::string umlauts = std::string(23, 'a') + "\xC3\xBC" + std::string(40, 'b');
  struct Case {
    std::string text;
    std::string answer;
  };
  const std::vector<Case> cases = {
      {R"({"minutes":)" + digits + "}", invalid_arg_text("focus_start", "minutes", "number too large")},
      {R"({"minutes":-)" + digits + "e9}", invalid_arg_text("focus_start", "minutes", "number too large")},
      {R"({"minutes":[1,)" + digits + ".5]}", invalid_arg_text("focus_start", "minutes", "number too large")},
      {"[" + digits + "]", unreadable_args_text("focus_start", "number too large")},
      // A name the caller made up is shown shortened.
      {R"({")" + long_name + R"(":nul})", invalid_arg_text("focus_start", std::string(24, 'k') + "...", "invalid literal")},
      {R"({")" + umlauts + R"(":nul})", invalid_arg_text("focus_start", std::string(23, 'a') + "...", "invalid literal")},
      {R"({"patch":{")" + long_name + R"(":1,")" + long_name + R"(":2}})",
       invalid_arg_text("focus_start", "patch", "duplicate field `" + std::string(24, 'k') + "...`")},
      {R"({")" + long_name + R"(":{"a":1,"a":2}})",
       invalid_arg_text("focus_start", std::string(24, 'k') + "...", "duplicate field `a`")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    auto r = decode_call_args("focus_start", c.text);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.answer);
  }
  // A name up to 32 bytes is shown whole.
  EXPECT_EQ(caller_name(std::string(32, 'n')), std::string(32, 'n'));
  EXPECT_EQ(caller_name(std::string(33, 'n')), std::string(24, 'n') + "...");
}

TEST(CallArgs, ReadableTextIsTheArgumentObjectUnlessARecordGivesAKeyTwice) {
  auto ok = decode_call_args("note_capture", R"({"text":"\ud83d\ude00 fine","text":"last"})");
  ASSERT_TRUE(ok.has_value()) << ok.error();
  EXPECT_EQ((*ok)["text"], "last");
  auto pair = decode_call_args("note_capture", R"({"text":"\ud83d\ude00"})");
  ASSERT_TRUE(pair.has_value());
  EXPECT_EQ((*pair)["text"], "\xF0\x9F\x98\x80");
  EXPECT_EQ(decode_call_args("profile_set", R"({"patch":{"name":null,"name":null}})").error(),
            invalid_arg_text("profile_set", "patch", "duplicate field `name`"));
  // Bytes the reader refuses are never copied into the answer.
  auto bad = decode_call_args("note_capture", "{\"text\":\"\xff\"}");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "invalid args `text` for command `note_capture`: invalid string: ill-formed UTF-8 byte");
}

TEST(CallArgs, ABareLoneSurrogateFromThePageChannelIsRefusedAsItsEscapeIs) {
  // The channel's UTF-16 text, and what the bridge script would have sent.
  struct Case {
    std::u16string bare;
    std::string answer;
  };
  const std::string in_text = "invalid args `text` for command `note_capture`: ";
  const std::vector<Case> cases = {
      {u"{\"text\":\"cut \xD83D\"}", in_text + "lone surrogate `\\ud83d` in a string"},
      {u"{\"text\":\"\xDE00 after\"}", in_text + "lone surrogate `\\ude00` in a string"},
      {u"{\"text\":\"\xD83D\xD83D\xDE00\"}", in_text + "lone surrogate `\\ud83d` in a string"},
      {u"{\"\xDBFF\":1,\"text\":\"a\"}",
       "command note_capture arguments are not valid JSON: lone surrogate `\\udbff` in a string"},
      // After an escaping backslash it cannot become an escape that reads.
      {u"{\"text\":\"a\\\xD800\"}", in_text + "invalid string: forbidden character after backslash"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto r = decode_call_args("note_capture", call_text_from_utf16(c.bare));
    ASSERT_FALSE(r.has_value()) << r->dump();
    EXPECT_EQ(r.error(), c.answer);
  }
  // Whole pairs, escaped backslashes and every other character are the UTF-8 they were.
  EXPECT_EQ(call_text_from_utf16(u"{\"text\":\"\xD83D\xDE00 \\\\ \u00FC\u20AC\"}"),
            "{\"text\":\"\xF0\x9F\x98\x80 \\\\ \xC3\xBC\xE2\x82\xAC\"}");
  auto escaped_then_bare = decode_call_args("note_capture", call_text_from_utf16(u"{\"text\":\"\\\\\xD800\"}"));
  ASSERT_FALSE(escaped_then_bare.has_value());
  EXPECT_EQ(escaped_then_bare.error(), in_text + "lone surrogate `\\ud800` in a string");
}

}  // namespace
}  // namespace nilora
