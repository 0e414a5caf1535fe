/*
 * Builds calls as raw JSON text and pairs each with the answer it must get. The dispatcher test
 * wraps a case's command and args into one request line, then either runs the case's check on the
 * `ok` value or compares the start of the error and makes sure the stored rows did not change. The
 * seed writer takes just the command and the args, and skips args of more than 4096 bytes. In the
 * test the cases run in table order against one harness and one database, so a row saved by an
 * accepted case is still there for the later ones.
 */
#pragma once
// The malformed-call table: shared by the dispatcher test and the fuzz
// targets' seed corpus.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nilora::reliability {

// The table fills this by position, so the order of the fields matters: a refused case stops after
// `error` and leaves `check` empty, while an accepted one passes "" for `error` and then its
// check. A field put in the middle would shift the values behind it.
struct MalformedCase {
  std::string name;
  // Held unescaped; both users turn it into a JSON string with `dump()`, so it may contain spaces
  // or a NUL but must be valid UTF-8, or `dump()` throws.
  std::string command;
  // Pasted into the request line as it stands, not parsed first: a JSON value could not carry
  // duplicate keys or a lone surrogate as far as the decoder. It must hold no raw line break,
  // because a request is one line.
  std::string args;  // the raw JSON text of the argument payload
  // Chooses which of the next two fields counts: `check` when true, `error` when false. A refused
  // case must also leave the database rows as they were.
  bool accepted = false;
  // Compared over its own length only, so a case may give just the part that matters. An empty
  // text matches whatever refusal comes, but the call must still be refused.
  std::string error;  // the start of the refusal text
  // Gets the value under `ok`, not the whole answer line, and is called for accepted cases only.
  // When it is empty, being accepted is enough.
  std::function<void(const nlohmann::json& answer)> check = {};
};

// The opening of a refusal that names an argument, ending in a colon and a space so that a case
// can append the exact fault. For `reminder_create` and `text` it gives "invalid args `text` for
// command `reminder_create`: "; used alone, it leaves the fault itself unchecked.
inline std::string invalid(const std::string& command, const std::string& key) {
  return "invalid args `" + key + "` for command `" + command + "`: ";
}
// The refusal for an absent key, which has another shape from a wrong value: a key given as null
// is expected to fail as invalid for `text`, `due` and `id`, and only an absent one as missing. A
// payload that is not an object counts as having no keys.
inline std::string missing(const std::string& command, const std::string& key) {
  return "command " + command + " missing required key " + key;
}

// Builds the whole table anew on each call, including texts of hundreds of kilobytes and more, so
// callers should keep the result rather than call it again in a loop. The test also demands at
// least 60 cases, and the seed writer numbers its files in table order, so moving a case renames
// the seeds after it.
inline std::vector<MalformedCase> malformed_cases() {
  using nlohmann::json;
  // A key and its value without braces or commas, to be joined into an object: `{"text":5,` + due
  // + `}`. It is a valid time on the day after the harness's starting clock, so that in a case
  // about another argument the due time is not what gets refused.
  const std::string due = R"("due":"2025-01-07T10:00")";
  // Gives `depth` lists one inside the other, the innermost empty: 3 gives `[[[]]]`. The table
  // uses 100 to reach the refusal for nesting and 5 to stay under it, where the value is refused
  // as a repeat rule instead.
  auto repeat_of = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "[";
    for (int i = 0; i < depth; ++i) s += "]";
    return s;
  };
  // 1 << 20 is 1,048,576 letters, far over the seed writer's 4096 bytes, so this case is tested
  // but not written as a seed.
  std::string huge(1 << 20, 'a');
  std::string many_items = "[";
  // The comma goes before each item but the first, since one at the end would make the text
  // invalid JSON and the case would fail for the wrong reason. Each item is valid by itself, so
  // only their number can be at fault.
  for (int i = 0; i < 10000; ++i) many_items += std::string(i ? "," : "") + R"({"text":"x",)" + due + "}";
  many_items += "]";
  std::string many_ids = "[";
  // Ids "0" to "64" make 65, one more than the 64 the refusal allows. They are well-formed
  // strings, so the count is what is refused, not the type.
  for (int i = 0; i < 65; ++i) many_ids += std::string(i ? "," : "") + "\"" + std::to_string(i) + "\"";
  many_ids += "]";
  const std::string rc = "reminder_create", rb = "reminders_create_batch", ru = "reminder_update",
                    rs = "reminder_snooze", rd = "reminders_delete_batch", ps = "prefs_set";
  // Makes a check that the saved text is exactly `want`. It takes a `std::string` and not a C
  // string so that a NUL survives: `std::string("before\0after", 12)` is 6 letters, the NUL and 5
  // letters, where a plain literal would end after "before".
  auto text_is = [](std::string want) {
    // `want` is captured by copy because the check runs long after this function has returned. The
    // answer must hold a `text` key, as reading a const json value does not add a missing one.
    return [want](const json& a) { EXPECT_EQ(a["text"], want); };
  };
  return {
      // reminder_create: every argument with a wrong type.
      {"create: text a number", rc, R"({"text":5,)" + due + "}", false, invalid(rc, "text") + "expected a string, found integer `5`"},
      {"create: text null", rc, R"({"text":null,)" + due + "}", false, invalid(rc, "text") + "expected a string, found null"},
      {"create: text a list", rc, R"({"text":["a"],)" + due + "}", false, invalid(rc, "text") + "expected a string, found a list"},
      {"create: text an object", rc, R"({"text":{"a":1},)" + due + "}", false, invalid(rc, "text") + "expected a string, found an object"},
      {"create: text missing", rc, "{" + due + "}", false, missing(rc, "text")},
      {"create: due a number", rc, R"({"text":"a","due":202501071000})", false, invalid(rc, "due")},
      {"create: due month 13", rc, R"({"text":"a","due":"2025-13-07T10:00"})", false, invalid(rc, "due") + "expected YYYY-MM-DDTHH:MM"},
      {"create: due with seconds", rc, R"({"text":"a","due":"2025-01-07T10:00:00"})", false, invalid(rc, "due") + "expected YYYY-MM-DDTHH:MM"},
      {"create: due a word", rc, R"({"text":"a","due":"tomorrow"})", false, invalid(rc, "due") + "expected YYYY-MM-DDTHH:MM"},
      {"create: due null", rc, R"({"text":"a","due":null})", false, invalid(rc, "due")},
      {"create: due missing", rc, R"({"text":"a"})", false, missing(rc, "due")},
      {"create: repeat a word", rc, R"({"text":"a",)" + due + R"(,"repeat":"daily"})", false, invalid(rc, "repeat")},
      {"create: repeat a number", rc, R"({"text":"a",)" + due + R"(,"repeat":5})", false, invalid(rc, "repeat")},
      {"create: repeat of an unknown kind", rc, R"({"text":"a",)" + due + R"(,"repeat":{"freq":"hourly"}})", false, invalid(rc, "repeat") + "unknown variant `hourly`"},
      {"create: repeat minutes as text", rc, R"({"text":"a",)" + due + R"(,"repeat":{"freq":"interval","minutes":"30"}})", false, invalid(rc, "repeat")},
      {"create: repeat weekday as float", rc, R"({"text":"a",)" + due + R"(,"repeat":{"freq":"weekly","weekday":1.5}})", false, invalid(rc, "repeat")},
      {"create: repeat nested 100 deep", rc, R"({"text":"a",)" + due + R"(,"repeat":)" + repeat_of(100) + "}", false, "command reminder_create arguments are nested too deep"},
      {"create: repeat nested 5 deep", rc, R"({"text":"a",)" + due + R"(,"repeat":)" + repeat_of(5) + "}", false, invalid(rc, "repeat")},
      {"create: afterCall a text", rc, R"({"text":"a",)" + due + R"(,"afterCall":"true"})", false, invalid(rc, "afterCall") + "expected a boolean or null"},
      {"create: afterCall a number", rc, R"({"text":"a",)" + due + R"(,"afterCall":1})", false, invalid(rc, "afterCall")},
      {"create: afterCall a list", rc, R"({"text":"a",)" + due + R"(,"afterCall":[]})", false, invalid(rc, "afterCall")},
      {"create: a text of a million characters", rc, R"({"text":")" + huge + R"(",)" + due + "}", false, "text is too long"},
      {"create: an empty text", rc, R"({"text":"",)" + due + "}", false, "text is empty"},
      {"create: the payload a list", rc, "[1,2]", false, missing(rc, "text")},
      {"create: the payload a text", rc, R"("text")", false, missing(rc, "text")},
      {"create: the payload null", rc, "null", false, missing(rc, "text")},
      {"create: unknown keys are ignored", rc, R"({"text":"unknown keys",)" + due + R"(,"colour":"red","TEXT":5})", true, "", text_is("unknown keys")},
      {"create: of duplicate keys the last counts", rc, R"({"text":"first","text":"last",)" + due + "}", true, "", text_is("last")},
      {"create: a NUL inside the text is kept", rc, R"({"text":"before\u0000after",)" + due + "}", true, "", text_is(std::string("before\0after", 12))},
      {"create: a text of escapes", rc, R"({"text":"\ud83d\ude00 \u00e9",)" + due + "}", true, "", text_is("\xF0\x9F\x98\x80 \xC3\xA9")},
      // Argument texts that are not JSON: a page's string cut between the
      // halves of an emoji is refused naming the argument, never stored.
      {"create: a lone first half of a surrogate pair", rc, R"({"text":"cut \ud83d",)" + due + "}", false, invalid(rc, "text") + "lone surrogate `\\ud83d` in a string"},
      {"create: a lone second half", rc, R"({"text":"\ude00",)" + due + "}", false, invalid(rc, "text") + "lone surrogate `\\ude00` in a string"},
      {"create: a lone surrogate as a key", rc, R"({"\ud800":1,"text":"a",)" + due + "}", false, "command reminder_create arguments are not valid JSON: lone surrogate `\\ud800` in a string"},
      {"batch: a lone surrogate in an item", rb, R"({"items":[{"text":"a\udbff",)" + due + "}]}", false, invalid(rb, "items") + "lone surrogate `\\udbff` in a string"},
      {"an unknown name with unreadable arguments", "reminder_make", R"({"text":"\ud800"})", false, "command reminder_make not found"},
      // reminders_create_batch.
      {"batch: items a text", rb, R"({"items":"x"})", false, invalid(rb, "items")},
      {"batch: items an object", rb, R"({"items":{"text":"x"}})", false, invalid(rb, "items")},
      {"batch: an item a number", rb, R"({"items":[5]})", false, invalid(rb, "items")},
      {"batch: an item's text a number", rb, R"({"items":[{"text":1,)" + due + "}]}", false, invalid(rb, "items")},
      {"batch: an item's afterCall a text", rb, R"({"items":[{"text":"a",)" + due + R"(,"afterCall":"no"}]})", false, invalid(rb, "items")},
      {"batch: ten thousand items", rb, R"({"items":)" + many_items + "}", false, "Save between 1 and 64 reminders at a time"},
      {"batch: no items", rb, R"({"items":[]})", false, "Save between 1 and 64 reminders at a time"},
      {"batch: items missing", rb, "{}", false, missing(rb, "items")},
      // reminder_update.
      {"update: id a number", ru, R"({"id":5,"text":"a",)" + due + "}", false, invalid(ru, "id")},
      {"update: text a boolean", ru, R"({"id":"x","text":true,)" + due + "}", false, invalid(ru, "text")},
      {"update: due a number", ru, R"({"id":"x","text":"a","due":1})", false, invalid(ru, "due")},
      {"update: an unknown id", ru, R"({"id":"nope","text":"a",)" + due + "}", false, "not found"},
      {"update: an id of SQL", ru, R"({"id":"x' OR '1'='1","text":"a",)" + due + "}", false, "not found"},
      // The single-id commands.
      {"complete: id a number", "reminder_complete", R"({"id":5})", false, invalid("reminder_complete", "id")},
      {"complete: id null", "reminder_complete", R"({"id":null})", false, invalid("reminder_complete", "id")},
      {"complete: id missing", "reminder_complete", "{}", false, missing("reminder_complete", "id")},
      {"undo: id a list", "reminder_undo_complete", R"({"id":["x"]})", false, invalid("reminder_undo_complete", "id")},
      {"dismiss: id an object", "reminder_dismiss", R"({"id":{}})", false, invalid("reminder_dismiss", "id")},
      {"delete: id a float", "reminder_delete", R"({"id":1.5})", false, invalid("reminder_delete", "id")},
      {"delete: an id with a NUL", "reminder_delete", R"({"id":"a\u0000b"})", false, "not found"},
      // reminder_snooze.
      {"snooze: minutes a text", rs, R"({"id":"x","minutes":"5"})", false, invalid(rs, "minutes")},
      {"snooze: minutes a float", rs, R"({"id":"x","minutes":5.5})", false, invalid(rs, "minutes")},
      {"snooze: minutes a whole float", rs, R"({"id":"x","minutes":5.0})", false, invalid(rs, "minutes")},
      {"snooze: minutes negative", rs, R"({"id":"x","minutes":-1})", false, invalid(rs, "minutes") + "integer `-1` is negative"},
      {"snooze: minutes past 32 bits", rs, R"({"id":"x","minutes":4294967296})", false, invalid(rs, "minutes") + "integer `4294967296` is out of range"},
      {"snooze: minutes past 64 bits", rs, R"({"id":"x","minutes":18446744073709551616})", false, invalid(rs, "minutes")},
      {"snooze: minutes null", rs, R"({"id":"x","minutes":null})", false, invalid(rs, "minutes")},
      {"snooze: minutes missing", rs, R"({"id":"x"})", false, missing(rs, "minutes")},
      // The id lists.
      {"delete batch: ids numbers", rd, R"({"ids":[1]})", false, invalid(rd, "ids")},
      {"delete batch: ids a text", rd, R"({"ids":"a"})", false, invalid(rd, "ids")},
      {"delete batch: a null id", rd, R"({"ids":[null]})", false, invalid(rd, "ids")},
      {"delete batch: 65 ids", rd, R"({"ids":)" + many_ids + "}", false, "Delete between 1 and 64 reminders at a time"},
      {"delete batch: no ids", rd, R"({"ids":[]})", false, "Delete between 1 and 64 reminders at a time"},
      {"clear list: ids an object", "reminders_clear_list", R"({"ids":{"a":1}})", false, invalid("reminders_clear_list", "ids")},
      {"clear list: ids nested", "reminders_clear_list", R"({"ids":[["a"]]})", false, invalid("reminders_clear_list", "ids")},
      // prefs_set.
      {"prefs: patch a text", ps, R"({"patch":"x"})", false, invalid(ps, "patch")},
      {"prefs: patch a list", ps, R"({"patch":[]})", false, invalid(ps, "patch")},
      {"prefs: patch null", ps, R"({"patch":null})", false, invalid(ps, "patch")},
      {"prefs: patch missing", ps, "{}", false, missing(ps, "patch")},
      {"prefs: an unknown setting", ps, R"({"patch":{"colour":"red"}})", false, "unknown setting"},
      {"prefs: a name in another case", ps, R"({"patch":{"Onboarded":true}})", false, "unknown setting"},
      {"prefs: a name with a space", ps, R"({"patch":{" onboarded":true}})", false, "unknown setting"},
      {"prefs: a switch given as text", ps, R"({"patch":{"onboarded":"yes"}})", false, "data error: "},
      {"prefs: a size past any double", ps, R"({"patch":{"robotSize":1e308}})", false, ""},
      {"prefs: a volume given as a list", ps, R"({"patch":{"voiceVolume":[1]}})", false, "data error: "},
      {"prefs: a position of three numbers", ps, R"({"patch":{"petPosition":[1,2,3]}})", false, "data error: "},
      {"prefs: an empty patch changes nothing", ps, R"({"patch":{}})", true, "",
       [](const json& a) { EXPECT_EQ(a["onboarded"], false); }},
      // Names that differ from a command's only in case, space or punctuation.
      {"name in capitals", "REMINDER_CREATE", R"({"text":"a",)" + due + "}", false, "command REMINDER_CREATE not found"},
      {"name with a capital", "Reminder_create", R"({"text":"a",)" + due + "}", false, "command Reminder_create not found"},
      {"name with a trailing space", "reminder_create ", R"({"text":"a",)" + due + "}", false, "command reminder_create  not found"},
      {"name with a leading space", " reminder_create", R"({"text":"a",)" + due + "}", false, "command  reminder_create not found"},
      {"name with a dash", "reminder-create", R"({"text":"a",)" + due + "}", false, "command reminder-create not found"},
      {"name with a NUL", std::string("reminder_create\0", 16), R"({"text":"a",)" + due + "}", false, "command reminder_create"},
      {"an empty name", "", "{}", false, "command  not found"},
      {"a very long name", std::string(5000, 'x'), "{}", false, "command xxxx"},
      // Commands without arguments take any payload.
      {"db_status with a list payload", "db_status", "[1,2]", true, "",
       [](const json& a) { EXPECT_EQ(a["schemaVersion"], 19); }},
      {"prefs_get with unknown keys", "prefs_get", R"({"x":{"y":[1,2,{"z":null}]}})", true, "",
       [](const json& a) { EXPECT_TRUE(a.contains("language")); }},
  };
}

}  // namespace nilora::reliability
