/*
 * Checks the rules for a settings record at two levels: validate_settings judges the whole record
 * and answers with one sentence, while validate_shortcuts turns its shortcut texts into a list of
 * bindings. The tables start from default_settings, change only the fields under test and compare
 * the answer as text, so a case also fails when a different rule speaks first. Smaller tests cover
 * the pieces on their own: parsing a key combination, reading a clock time and trimming Unicode
 * white space. None of it needs a database or a running state.
 */
#include "storage/settings/validate.h"

#include <gtest/gtest.h>

#include <functional>

#include "lib/text.h"

namespace nilora {
namespace {

// Folds the answer into one string, so a table can list successes and refusals in the same column.
// A refusal must also be of kind Invalid.
std::string outcome(const Prefs& p) {
  auto s = validate_settings(p);
  if (s) return "ok";
  EXPECT_EQ(s.error().kind(), AppError::Kind::Invalid);
  return s.error().message();
}

// Limits are tried from both sides, such as snooze 4 and 5 or 120 and 121, so a comparison that is
// off by one shows up. The long quick-add text has 10 bytes of keys and 31 spaces, 41 in all, one
// over the limit of 40. The update day is not checked as a date: abc passes, while 11 bytes are
// refused.
TEST(SettingsRules, EachRuleAnswersItsSentence) {
  struct Case {
    const char* name;
    std::function<void(Prefs&)> edit;
    const char* expected;
  };
  const Case cases[] = {
      {"defaults", [](Prefs&) {}, "ok"},
      {"language EN", [](Prefs& p) { p.language = "EN"; }, "language must be en or hinglish"},
      {"language hinglish", [](Prefs& p) { p.language = "hinglish"; }, "ok"},
      {"volume 100", [](Prefs& p) { p.voice_volume = 100; }, "ok"},
      {"volume 101", [](Prefs& p) { p.voice_volume = 101; }, "voice volume must be 0 to 100"},
      {"size 127", [](Prefs& p) { p.robot_size = 127; }, "robot size must be 96, 128 or 160"},
      {"size 160", [](Prefs& p) { p.robot_size = 160; }, "ok"},
      {"snooze 4", [](Prefs& p) { p.snooze_minutes = 4; }, "snooze must be 5 to 120 minutes"},
      {"snooze 5", [](Prefs& p) { p.snooze_minutes = 5; }, "ok"},
      {"snooze 120", [](Prefs& p) { p.snooze_minutes = 120; }, "ok"},
      {"snooze 121", [](Prefs& p) { p.snooze_minutes = 121; }, "snooze must be 5 to 120 minutes"},
      {"time 23:59", [](Prefs& p) { p.default_time = "23:59"; }, "ok"},
      {"time 24:00", [](Prefs& p) { p.default_time = "24:00"; }, "default time must be HH:MM"},
      {"time 9:00", [](Prefs& p) { p.default_time = "9:00"; }, "default time must be HH:MM"},
      {"time 09:00:00", [](Prefs& p) { p.default_time = "09:00:00"; }, "default time must be HH:MM"},
      {"time 09.00", [](Prefs& p) { p.default_time = "09.00"; }, "default time must be HH:MM"},
      {"theme Mint", [](Prefs& p) { p.screen_theme = "Mint"; }, "unknown screen theme"},
      {"theme lilac", [](Prefs& p) { p.screen_theme = "lilac"; }, "ok"},
      {"appearance", [](Prefs& p) { p.appearance = "auto"; }, "appearance must be system, light or dark"},
      {"update day", [](Prefs& p) { p.update_checked = "2026-01-31"; }, "ok"},
      {"update day abc", [](Prefs& p) { p.update_checked = "abc"; }, "ok"},
      {"update day 11 bytes", [](Prefs& p) { p.update_checked = "2026-01-311"; }, "update day is not valid"},
      {"empty quick-add", [](Prefs& p) { p.shortcut = ""; }, "shortcut is not valid"},
      {"spaces quick-add", [](Prefs& p) { p.shortcut = "   "; }, "shortcut is not valid"},
      {"quick-add over 40 bytes", [](Prefs& p) { p.shortcut = "Ctrl+Alt+Q" + std::string(31, ' '); },
       "shortcut is not valid"},
      {"active same", [](Prefs& p) { p.active_from = p.active_until = "08:00"; },
       "active hours need two different times"},
      {"active over midnight",
       [](Prefs& p) {
         // The end lies before the start, which is allowed: only equal or malformed times are
         // refused, so the hours may run past midnight.
         p.active_from = "22:00";
         p.active_until = "06:00";
       },
       "ok"},
      {"active bad", [](Prefs& p) { p.active_until = "25:00"; }, "active hours need two different times"},
      {"work same", [](Prefs& p) { p.work_from = p.work_until = "09:00"; }, "working hours need two different times"},
      {"work same while off",
       [](Prefs& p) {
         // Switching the working hours off does not skip their check. The case sets only the end,
         // so it relies on the default start being 09:00.
         p.work_hours = false;
         p.work_until = "09:00";
       },
       "working hours need two different times"},
      {"days twice", [](Prefs& p) { p.work_days = {1, 1}; }, "work days must be 0 to 6, each once"},
      {"day 7", [](Prefs& p) { p.work_days = {7}; }, "work days must be 0 to 6, each once"},
      {"days unsorted", [](Prefs& p) { p.work_days = {5, 1}; }, "ok"},
      {"days ends", [](Prefs& p) { p.work_days = {0, 6}; }, "ok"},
      {"no days", [](Prefs& p) { p.work_days = {}; }, "ok"},
      // The first broken rule wins.
      {"shortcut before language",
       [](Prefs& p) {
         // Two rules are broken at once, and the sentence about the shortcut must win. Shift alone
         // is not enough of a modifier for Shift+D.
         p.language = "fr";
         p.navigation_shortcuts["today"] = "Shift+D";
       },
       "shortcut is not valid"},
      {"language before volume",
       [](Prefs& p) {
         // Both values are wrong on their own, so the answer shows which of the two is checked
         // first.
         p.language = "fr";
         p.voice_volume = 500;
       },
       "language must be en or hinglish"},
      {"work hours before days",
       [](Prefs& p) {
         // Copying one time to the other makes them equal whatever the default is, and day 9 is
         // out of range as well.
         p.work_from = p.work_until;
         p.work_days = {9};
       },
       "working hours need two different times"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh set of defaults for each case, so no edit builds on an earlier one.
    Prefs p = default_settings();
    c.edit(p);
    EXPECT_EQ(outcome(p), c.expected);
  }
}

// A text needs Ctrl, Alt or one of their other names, and one known key at the end: Ctrl+Alt has
// no such key and Ctrl+D+Alt has it in the middle. Letter case and spaces around the plus do not
// matter, and naming Ctrl twice is accepted. Four keys get a sentence of their own instead of the
// general one. Among the function keys F12 passes and F25 does not.
TEST(SettingsRules, ShortcutTexts) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"Ctrl+Alt+Shift+D", "use at most three keys for a shortcut"},
      {"Shift+D", "shortcut is not valid"},
      {"D", "shortcut is not valid"},
      {"Ctrl+Super+D", "shortcut is not valid"},
      {"Ctrl+Ctrl+D", "ok"},
      {"ctrl + alt + q", "ok"},
      {"Control+Option+F12", "ok"},
      {"CmdOrCtrl+Q", "ok"},
      {"Alt+Space", "ok"},
      {"Ctrl++D", "shortcut is not valid"},
      {"Ctrl+D+", "shortcut is not valid"},
      {"Ctrl+Alt", "shortcut is not valid"},
      {"Ctrl+D+Alt", "shortcut is not valid"},
      {"Ctrl+Banana", "shortcut is not valid"},
      {"Ctrl+F25", "shortcut is not valid"},
      {" ", "shortcut is not valid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Prefs p = default_settings();
    // Replaces only the entry for today; the other shortcuts keep their valid defaults, so this
    // text alone decides the answer.
    p.navigation_shortcuts["today"] = c.text;
    EXPECT_EQ(outcome(p), c.expected);
  }
}

// Quick-add comes first although its name would sort between projects and sticky; the six
// navigation actions follow by name. The entry counts in the next test start from these seven.
TEST(ShortcutBindings, DefaultListIsQuickAddThenByteOrder) {
  auto list = validate_shortcuts(default_settings());
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> seen;
  for (const auto& b : *list) seen.push_back(b.action + "=" + b.combination.text());
  EXPECT_EQ(seen, (std::vector<std::string>{"quickAdd=Ctrl+Shift+Space", "general=Ctrl+Alt+S", "notes=Ctrl+Alt+N",
                                            "projects=Ctrl+Alt+P", "sticky=Ctrl+Alt+K", "tasks=Ctrl+Alt+T",
                                            "today=Ctrl+Alt+D"}));
}

// An action name is checked even when its text is empty, so review is refused although it would
// give no entry. quickAdd passes as a navigation name and makes an eighth entry beside the seven
// defaults. Modifier order does not matter either: shift+ctrl+space clashes with the default
// Ctrl+Shift+Space.
TEST(ShortcutBindings, RefusalsAndSkips) {
  struct Case {
    const char* name;
    std::function<void(Prefs&)> edit;
    const char* expected;
    // The length of the list on success; refused cases put 0 here and it is not read.
    size_t entries;
  };
  const Case cases[] = {
      {"later duplicate refused",
       [](Prefs& p) {
         // The two texts differ in case and spaces but mean the same keys, so duplicates have to
         // be found on the parsed combination and not on the text.
         p.navigation_shortcuts["today"] = "ctrl + alt + d";
         p.navigation_shortcuts["tasks"] = "Ctrl+Alt+D";
       },
       "that shortcut is already assigned to another action", 0},
      {"navigation equal to quick-add",
       [](Prefs& p) { p.navigation_shortcuts["general"] = "shift+ctrl+space"; },
       "that shortcut is already assigned to another action", 0},
      {"unknown action with empty text", [](Prefs& p) { p.navigation_shortcuts["review"] = ""; },
       "unknown shortcut action", 0},
      {"navigation named quickAdd is a second entry", [](Prefs& p) { p.navigation_shortcuts["quickAdd"] = "Alt+Q"; },
       "ok", 8},
      {"empty texts give no entry",
       [](Prefs& p) {
         // An empty text means no binding here, so 7 less quick-add and notes leaves 5.
         // validate_settings is stricter and refuses an empty quick-add text.
         p.shortcut = "";
         p.navigation_shortcuts["notes"] = "";
       },
       "ok", 5},
      {"three spaces quick-add", [](Prefs& p) { p.shortcut = "   "; }, "shortcut is not valid", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Prefs p = default_settings();
    c.edit(p);
    auto list = validate_shortcuts(p);
    if (std::string(c.expected) == "ok") {
      ASSERT_TRUE(list.has_value()) << list.error().message();
      EXPECT_EQ(list->size(), c.entries);
    } else {
      ASSERT_FALSE(list.has_value());
      EXPECT_EQ(list.error().message(), c.expected);
    }
  }
}

// Parses each name as written and again in capitals after CTRL. Equal results show that neither
// the modifier nor the key depends on case.
TEST(ShortcutBindings, KeyNamesParseWhateverTheirCase) {
  const char* names[] = {"a", "Z", "0", "9", "f1", "F12", "space", "SPACE", "Space"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    auto lower = parse_key_combination(std::string("Ctrl+") + name);
    ASSERT_TRUE(lower.has_value());
    std::string up = name;
    // toupper is defined only for unsigned char values and EOF, so a negative char has to be
    // converted first.
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(*lower, parse_key_combination("CTRL+" + up).value());
  }
  EXPECT_FALSE(parse_key_combination("Ctrl+").has_value());
}

// The answer is the hour and the minute as numbers. The form is strict: two digits, a colon, two
// digits, so a missing zero, added seconds or a leading space is refused just like 24:00 and
// 12:60.
TEST(ClockTimes, HhMm) {
  EXPECT_EQ(is_valid_hhmm("00:00"), (std::pair<uint32_t, uint32_t>{0, 0}));
  EXPECT_EQ(is_valid_hhmm("23:59"), (std::pair<uint32_t, uint32_t>{23, 59}));
  for (const char* bad : {"24:00", "9:00", "09:00:00", "09.00", "", "12:60", " 09:00"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(is_valid_hhmm(bad).has_value());
  }
}

}  // namespace
}  // namespace nilora

namespace nilora {
namespace {

TEST(QuickAddText, UnicodeWhiteSpaceCountsAsEmpty) {
  struct Case {
    std::string text;
    bool blank;
  };
  // The third text is given its length because a plain literal would end at the zero byte. The
  // last one is written as two literals because C is a hex digit and would otherwise be read as
  // part of the escape before it.
  const Case cases[] = {
      {"\xE3\x80\x80", true},              // ideographic space
      {"\xC2\xA0\t\xE2\x80\x83 ", true},   // no-break, tab, em space
      {std::string("\xE3\x00\x80", 3), false},  // broken sequence, not a space
      {"\xE3\x80\x80" "Ctrl+Alt+Q", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_unicode_whitespace(c.text).empty(), c.blank);
  }
  Prefs p = default_settings();
  // Three bytes long, so a plain check for an empty string would let it through; it must be
  // refused like a text of ordinary spaces.
  p.shortcut = "\xE3\x80\x80";
  EXPECT_EQ(validate_settings(p).error().message(), "shortcut is not valid");
}

}  // namespace
}  // namespace nilora
