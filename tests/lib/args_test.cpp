/*
 * Checks how a command's JSON arguments are read and how a refusal is worded. Each test builds an
 * Args from a command name and a payload, asks for keys by type and compares the value, the ok
 * state and the failure text. A reader gives back nothing when it refuses, and the object
 * remembers the first refusal, so a command can read all its arguments and look for a failure once
 * at the end. The texts are compared exactly because they are what the caller gets to see.
 */
#include "lib/args.h"

#include <gtest/gtest.h>

#include <functional>

namespace nilora {
namespace {

using nlohmann::json;

// Builds the start that the refusals of the table test share. The command name is fixed to the one
// that test uses.
std::string invalid(const std::string& key) { return "invalid args `" + key + "` for command `cmd`: "; }

// Each reader against the values it must take and the ones it must refuse.
struct Case {
  const char* what;
  std::function<bool(Args&)> read;  // true when a value came back
  // The value is stored under the key "k", which every reader in the table asks for.
  json value;
  bool accepted;
};

TEST(ArgsReaders, AcceptOnlyTheirOwnShape) {
  // The readers return different types, so each is wrapped to say merely whether a value came
  // back. That lets one table hold them all.
  auto u32 = [](Args& a) { return a.u32("k").has_value(); };
  auto u64 = [](Args& a) { return a.u64("k").has_value(); };
  auto i64 = [](Args& a) { return a.i64("k").has_value(); };
  auto num = [](Args& a) { return a.number("k").has_value(); };
  auto text = [](Args& a) { return a.text("k").has_value(); };
  auto boolean = [](Args& a) { return a.boolean("k").has_value(); };
  auto texts = [](Args& a) { return a.texts("k").has_value(); };
  auto when = [](Args& a) { return a.local_datetime("k").has_value(); };
  // The edges matter most here: 4294967295 is the largest 32-bit value and one more is refused. A
  // whole float such as 2.0 is refused as an integer, since the JSON type decides and not the
  // value. The number 18446744073709551616 is one past the 64-bit range, so the JSON reader turns
  // it into a float and the integer reader turns that away.
  const std::vector<Case> cases = {
      {"u32 zero", u32, 0, true},
      {"u32 max", u32, 4294967295ULL, true},
      {"u32 past max", u32, 4294967296ULL, false},
      {"u32 negative", u32, -5, false},
      {"u32 fraction", u32, 2.5, false},
      {"u32 whole float", u32, 2.0, false},
      {"u32 string of digits", u32, "10", false},
      {"u32 boolean", u32, true, false},
      {"u32 null", u32, nullptr, false},
      {"u64 max", u64, 18446744073709551615ULL, true},
      {"u64 negative", u64, -1, false},
      {"u64 beyond max is a float", u64, json::parse("18446744073709551616"), false},
      {"i64 min", i64, std::numeric_limits<int64_t>::min(), true},
      {"i64 max", i64, std::numeric_limits<int64_t>::max(), true},
      {"i64 past max", i64, 9223372036854775808ULL, false},
      {"i64 fraction", i64, 1.5, false},
      {"number integer", num, 3, true},
      {"number fraction", num, -2.25, true},
      {"number string", num, "1", false},
      {"text", text, "hello", true},
      {"text empty", text, "", true},
      {"text number", text, 5, false},
      {"text null", text, nullptr, false},
      {"boolean", boolean, false, true},
      {"boolean as 0", boolean, 0, false},
      {"texts", texts, json::array({"a", "b"}), true},
      {"texts empty", texts, json::array(), true},
      {"texts with a number", texts, json::array({"a", 1}), false},
      {"texts as a string", texts, "a", false},
      {"datetime", when, "2024-02-29T23:59", true},
      {"datetime not a leap year", when, "2025-02-29T00:00", false},
      {"datetime month 13", when, "2025-13-01T00:00", false},
      {"datetime with seconds", when, "2025-01-01T00:00:00", false},
      {"datetime as number", when, 5, false},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh object, because a failure stays with an Args once it is recorded.
    Args a("cmd", json{{"k", c.value}});
    bool got = c.read(a);
    EXPECT_EQ(got, c.accepted) << c.what;
    // The returned value and the ok state must agree. A reader that came back empty without
    // recording a failure would let a command go on with a bad argument.
    EXPECT_EQ(a.ok(), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_TRUE(a.failure().starts_with(invalid("k"))) << c.what << ": " << a.failure();
    }
  }
}

TEST(ArgsReaders, RefusalsExplainTheReason) {
  struct R {
    json value;
    const char* reason;
  };
  // A negative and a too large number are both integers, so the words say what is wrong with the
  // value. The other two name the type that was found instead.
  for (const R& r : std::vector<R>{
           {-5, "integer `-5` is negative, expected an unsigned 32-bit integer"},
           {2.5, "expected an unsigned 32-bit integer, found floating point `2.5`"},
           {"10", "expected an unsigned 32-bit integer, found string \"10\""},
           {4294967296ULL, "integer `4294967296` is out of range, expected an unsigned 32-bit integer"},
       }) {
    Args a("reminder_snooze", json{{"minutes", r.value}});
    EXPECT_FALSE(a.u32("minutes"));
    EXPECT_EQ(a.failure(), std::string("invalid args `minutes` for command `reminder_snooze`: ") + r.reason);
  }
  // A long text is shortened at a character boundary: each "é" takes two
  // bytes, and the cut would otherwise fall inside the eighteenth of them.
  auto e_acute = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\u00e9";
    return s;
  };
  // The text is 41 bytes long: one for "x" and two for each of the 20 letters. The eighteenth
  // letter takes bytes 36 and 37, so a cut after 36 would split it. The cut steps back to byte 35,
  // which leaves 17 letters.
  Args long_text("reminder_snooze", json{{"minutes", "x" + e_acute(20)}});
  EXPECT_FALSE(long_text.u32("minutes"));
  EXPECT_EQ(long_text.failure(), "invalid args `minutes` for command `reminder_snooze`: expected an unsigned "
                                 "32-bit integer, found string \"x" + e_acute(17) + "...\"");
  // The text has the right shape, but 2025 has no 29 February. A day that does not exist gets the
  // same words as a malformed text.
  Args when("reminder_create", json{{"due", "2025-02-29T10:00"}});
  EXPECT_FALSE(when.local_datetime("due"));
  EXPECT_EQ(when.failure(), "invalid args `due` for command `reminder_create`: expected YYYY-MM-DDTHH:MM");
}

TEST(ArgsReaders, MissingKeysAndNonObjectPayloads) {
  // Payloads that are not objects cannot hold the key, so they read as an object without it and
  // not as a value of the wrong type.
  for (json payload : {json::object(), json(nullptr), json(5), json::array({1}), json{{"other", 1}}}) {
    Args a("reminder_snooze", payload);
    EXPECT_FALSE(a.u32("minutes"));
    EXPECT_EQ(a.failure(), "command reminder_snooze missing required key minutes") << payload.dump();
  }
  // A null under a required key is a value of the wrong shape, not a missing key.
  Args nulled("reminder_snooze", json{{"minutes", nullptr}});
  EXPECT_FALSE(nulled.u32("minutes"));
  EXPECT_TRUE(nulled.failure().starts_with("invalid args `minutes`"));
}

TEST(ArgsReaders, OptionalKeysTreatMissingAndNullAlike) {
  Args a("note_create", json{{"sticky", nullptr}, {"note", "x"}});
  EXPECT_FALSE(a.opt_text("color"));
  EXPECT_FALSE(a.opt_boolean("sticky"));
  EXPECT_FALSE(a.opt_json("repeat"));
  // Two of the keys are missing and one is null, and none of these may count as a failure.
  EXPECT_TRUE(a.ok());

  Args b("note_create", json{{"color", "blue"}, {"sticky", true}, {"repeat", {{"freq", "daily"}}}});
  EXPECT_EQ(b.opt_text("color"), "blue");
  EXPECT_EQ(b.opt_boolean("sticky"), true);
  EXPECT_EQ(b.opt_json("repeat"), (json{{"freq", "daily"}}));

  Args c("note_create", json{{"color", 3}});
  // An empty result from an optional reader has two meanings: no value, or a value of the wrong
  // type. Only the failure state tells them apart, so a command has to check it before it acts.
  EXPECT_FALSE(c.opt_text("color"));
  EXPECT_TRUE(c.failure().starts_with("invalid args `color` for command `note_create`"));

  // Not an object: every optional key reads as null.
  Args d("note_create", json(7));
  EXPECT_FALSE(d.opt_text("color"));
  EXPECT_TRUE(d.ok());
}

TEST(ArgsReaders, KeepsTheFirstFailureOnly) {
  // The order of the reads decides which failure is kept, not the order in the payload. The
  // missing projectId is no failure, so "completed" comes first, although "offset" is also wrong
  // and stands before it.
  Args a("work_snapshot", json{{"offset", "x"}, {"completed", 1}});
  EXPECT_FALSE(a.opt_text("projectId"));
  EXPECT_FALSE(a.boolean("completed"));
  std::string first = a.failure();
  EXPECT_FALSE(a.u32("offset"));
  // A refusal added by the command itself follows the same rule and does not replace the earlier
  // one.
  a.fail("offset", "something else");
  EXPECT_FALSE(a.text("missing"));
  EXPECT_EQ(a.failure(), first);
  EXPECT_TRUE(first.starts_with("invalid args `completed`"));

  Args b("note_save", json{{"input", {{"title", 5}}}});
  auto input = b.json("input");
  ASSERT_TRUE(input);
  // The input was read without trouble as JSON. This is how a command refuses its content
  // afterwards, in the same form as the readers' own refusals.
  b.fail("input", "title must be text");
  EXPECT_EQ(b.failure(), "invalid args `input` for command `note_save`: title must be text");
}

TEST(ArgsReaders, ExtraKeysAreIgnored) {
  // Keys that no reader asks for leave no failure, so a caller may send more than the command
  // knows.
  Args a("prefs_set", json{{"patch", {{"theme", "dark"}}}, {"extra", 1}, {"more", "x"}});
  EXPECT_TRUE(a.json("patch"));
  EXPECT_TRUE(a.ok());
}

TEST(ArgsReaders, LongTextsAreShortenedInRefusals) {
  // A refusal quotes the value it found, so without a limit the answer would grow with whatever
  // the caller sent.
  Args a("cmd", json{{"k", std::string(10000, 'x')}});
  EXPECT_FALSE(a.u32("k"));
  EXPECT_LT(a.failure().size(), 200u);
}

}  // namespace
}  // namespace nilora

namespace nilora {
namespace {

TEST(ArgsReaders, OneWordOfAFixedList) {
  using nlohmann::json;
  struct Case {
    json value;
    // The expected position in the list of words, or empty when the value must be refused. The
    // reason is compared in the second case alone.
    std::optional<size_t> index;
    std::string reason;
  };
  // The position counts from 0, so "break", the fifth word, gives 4. Case matters, and an empty
  // text is an unknown word rather than a missing value. A value that is no text gets a different
  // wording, which names the type found.
  for (const Case& c : std::vector<Case>{
           {"move", 0, ""},
           {"break", 4, ""},
           {"Move", std::nullopt, "unknown word \"Move\", expected one of `move`, `eyes`, `water`, `stretch`, `break`"},
           {"", std::nullopt, "unknown word \"\", expected one of `move`, `eyes`, `water`, `stretch`, `break`"},
           {3, std::nullopt, "expected one of `move`, `eyes`, `water`, `stretch`, `break`, found integer `3`"},
       }) {
    Args a("nudge_preview", json{{"kind", c.value}});
    EXPECT_EQ(a.one_of("kind", {"move", "eyes", "water", "stretch", "break"}), c.index) << c.value.dump();
    if (!c.index) {
      EXPECT_EQ(a.failure(), "invalid args `kind` for command `nudge_preview`: " + c.reason);
    }
  }
}

}  // namespace
}  // namespace nilora
