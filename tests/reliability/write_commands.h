/*
 * Pairs a generator of random calls with a model of what those calls should leave stored, so a
 * harness can compare the model with real storage after a kill. For one step, `make` reads the
 * model and draws from the random engine to build a `Call`, and `apply` then folds that call and
 * its answer into the same model. The two must run in that order on one `Model`, because calls
 * carry ids, versions and snapshots taken from it. Commands whose limits or preconditions are not
 * met return nullopt instead of producing a call that would be refused. The helpers in `detail`
 * build default rows, count against limits and edit entities, and the table's lambdas hold no
 * state of their own.
 */
#pragma once
// Every write command the crash loop exercises, in one table: how to make a
// random valid call from what is stored, and what the call leaves stored.
// A new feature's write commands join by adding rows here and, for a new
// table, an entity reader in crash_loop.cpp.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace nilora::reliability {

using nlohmann::json;

// The harness's clock in every round: a Monday, inside the business day.
inline constexpr const char* kNow = "2025-01-06T09:00:00";
inline constexpr const char* kNowUtc = "2025-01-06T09:00:00.000Z";
inline constexpr const char* kToday = "2025-01-06";
inline constexpr const char* kTomorrow = "2025-01-07";
// The same instant as `kNowUtc` in Unix milliseconds: 1736154000 seconds is 2025-01-06 09:00:00
// UTC. The clock constants must be changed together, since pause ends are computed from this one
// while plan days and completion dates use `kToday`.
inline constexpr int64_t kNowMs = 1736154000000;

// Quiet mode and pauses are kept by the running program only: a restart ends
// them (the loop checks that it does).
inline json quiet_at_start() { return {{"pausedUntilMs", nullptr}, {"dnd", false}, {"wrappedUntil", nullptr}}; }

// What the loop expects stored, by entity key ("reminder:ID", "note:ID",
// "pref:KEY", "profile", ...); null means absent. Every key ever written
// stays, so a deleted row that comes back is noticed.
struct Model {
  // Being an ordered map, it yields ids in key order, so the candidate lists depend on its
  // contents and not on insertion order. That keeps the choices repeatable for a given seed and
  // history.
  std::map<std::string, json> entities;
  // Rows that a call cut off by the kill may have added, whose ids it never
  // learnt: the key's kind ("note:") and the row.
  std::vector<std::pair<std::string, json>> fresh;
  // Kept apart from `entities` because it is not expected to survive a restart. `quiet_get`
  // compares its whole answer with this object, so the field names here must match the answer's.
  json quiet = quiet_at_start();
  int serial = 0;  // makes every text unique

  // Ids of the non-null entities under `prefix`, with the prefix cut off. Pass the colon as well:
  // "note:" turns "note:abc" into "abc", while "note" would leave ":abc", and keys rebuilt from
  // that would match nothing.
  std::vector<std::string> live(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : entities) {
      if (!value.is_null() && key.starts_with(prefix)) out.push_back(key.substr(prefix.size()));
    }
    return out;
  }
  // Live ids of `prefix` whose entity passes `keep`.
  std::vector<std::string> live_where(const std::string& prefix, const std::function<bool(const json&)>& keep) const {
    std::vector<std::string> out;
    for (const auto& [key, value] : entities) {
      if (!value.is_null() && key.starts_with(prefix) && keep(value)) out.push_back(key.substr(prefix.size()));
    }
    return out;
  }
  // Inserts a null entry when the key is new, which reads the same as absent, so looking up an
  // unknown key does not invent a row. References stay valid while other keys are added, as
  // std::map does not move its nodes.
  json& at(const std::string& key) { return entities[key]; }
};

using Rng = std::mt19937_64;

// One call as the loop makes it: its arguments, the requests that go before
// it (window events), and what applying it needs beyond its arguments.
struct Call {
  // The JSON object sent as the command's arguments. `apply` reads it back, so whatever the model
  // needs must be here or in `extra`.
  json args;
  std::vector<json> before = {};
  // Data for `apply` that is not sent with the call: `note_duplicate` keeps a copy of the source
  // note here, and `note_sticky_place` the expected x, y, width and height.
  json extra = nullptr;
};

// One row of the table. `make` takes a mutable model because it advances `serial` and may insert
// null entries through `at`; it must leave stored values alone, since the call has not happened
// yet. `check` is an empty function for rows that give none, and calling an empty std::function
// throws, so test it first.
struct WriteCommand {
  const char* name;
  int weight;
  // The call, or nullopt when there is nothing to act on.
  std::function<std::optional<Call>(Model&, Rng&)> make;
  // Applies the call to the model. `answer` is the acknowledged answer, or
  // null for a call the kill cut off (whose effect may or may not be stored:
  // new rows go to `fresh`).
  std::function<void(Model&, const Call&, const json& answer)> apply;
  // For the reads among them: what is wrong with the answer, or "".
  std::function<std::string(const Model&, const json& answer)> check = {};
};

namespace detail {

// Uniform choice from a list. The empty case has to return first, because `size() - 1` on an empty
// list would wrap round to the largest size_t and index far outside it.
inline std::optional<std::string> pick(const std::vector<std::string>& from, Rng& rng) {
  if (from.empty()) return std::nullopt;
  return from[std::uniform_int_distribution<size_t>(0, from.size() - 1)(rng)];
}
// Takes the array by reference so that its length is deduced; a C++ array cannot have length zero,
// so the modulo is well defined. The result refers into the array, which is why callers pass
// static or namespace-level ones.
template <class T, size_t N>
const T& one(const T (&from)[N], Rng& rng) {
  return from[rng() % N];
}
inline bool coin(Rng& rng) { return rng() % 2 == 0; }

// Increments before use, so a new model starts with "crash loop note 1". The counter is shared
// with titles, projects, tasks and plans, so numbers skip within one kind but no text from here
// repeats.
inline std::string next_text(Model& m) { return "crash loop note " + std::to_string(++m.serial); }

// Adds a row under its key when the answer names it, else to the fresh rows.
inline void add(Model& m, const std::string& kind, const json& answer, json row) {
  // A null answer is not an object, so a cut-off call falls through to `fresh` without a separate
  // flag. An answer that does carry "id" must hold it as a string, or the conversion throws.
  if (answer.is_object() && answer.contains("id")) m.entities[kind + answer["id"].get<std::string>()] = std::move(row);
  else m.fresh.emplace_back(kind, std::move(row));
}

// Changes a stored entity, when the model has it.
inline void change(Model& m, const std::string& key, const std::function<void(json&)>& edit) {
  // Uses `find` instead of `at` so that an unknown key is not inserted. The null test matters too:
  // assigning a field on a null json turns it into an object, which would bring a deleted row back
  // in the model.
  auto it = m.entities.find(key);
  if (it != m.entities.end() && !it->second.is_null()) edit(it->second);
}

// The fields tracked for a reminder. Due time, repeat and the after-call flag are sent in calls
// but not modelled, so a difference in them does not show up here.
inline json reminder_entity(const std::string& text, const std::string& status, int cleared, int snoozed,
                            int skipped) {
  return {{"text", text}, {"status", status}, {"listCleared", cleared}, {"snoozed", snoozed}, {"skipped", skipped}};
}

// A note as it stands just after creation: unpinned, on top, unfolded, version 1. The four nulls
// in `place` stand for x, y, width and height until a sticky window's place is recorded.
inline json note_entity(const std::string& title, const std::string& text, const std::string& color,
                        const json& project, bool sticky) {
  return {{"title", title},   {"text", text},       {"color", color},       {"pinned", false},
          {"projectId", project}, {"sticky", sticky}, {"onTop", true},      {"collapsed", false},
          {"version", 1},     {"place", json::array({nullptr, nullptr, nullptr, nullptr})}};
}

// A new task is open and at version 1. Both arms of the `plannedFor` choice are wrapped in json
// because the conditional operator needs a common type for a string and null.
inline json task_entity(const std::string& text, const json& project, bool priority, bool today) {
  return {{"text", text},         {"projectId", project}, {"completed", false},   {"priority", priority},
          {"version", 1},         {"plannedFor", today ? json(kToday) : json(nullptr)}, {"completedOn", nullptr}};
}

// A title as the notes clean it: runs of blanks become one, none at the ends.
inline std::string clean_title(const std::string& title) {
  // A blank is only remembered here and is written when the next visible character arrives.
  // Leading blanks are dropped because `out` is still empty, and trailing ones because nothing
  // follows. For example "  a \t b " becomes "a b".
  std::string out;
  bool blank = false;
  for (char c : title) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = !out.empty();
    } else {
      if (blank) out += ' ';
      blank = false;
      out += c;
    }
  }
  return out;
}

inline constexpr const char* kNoteColors[] = {"plain", "yellow", "mint", "sky", "pink", "violet"};
// These names must agree with the `seeded` map under `data_delete_all`, which gives the defaults
// for each kind.
inline constexpr const char* kBreakKinds[] = {"move", "eyes", "water", "stretch", "break"};

inline size_t count(const Model& m, const std::string& prefix, const std::function<bool(const json&)>& keep) {
  return m.live_where(prefix, keep).size();
}
// Feeds the limit of eight sticky notes that `note_create` and `note_sticky` check before asking
// for another. The read goes through a const json, where a missing field is undefined behaviour,
// so every live note must carry `sticky`.
inline size_t sticky_notes(const Model& m) {
  return count(m, "note:", [](const json& n) { return n["sticky"] == true; });
}
// Counts starred, unfinished tasks for the limit of three. `except` leaves out the task being
// edited: with three starred tasks including that one the result is 2, so it may keep its star.
inline size_t important_open_tasks(const Model& m, const std::string& except = "") {
  size_t n = 0;
  for (const auto& id : m.live_where("task:", [](const json& t) { return t["priority"] == true && t["completed"] == false; }))
    if (id != except) ++n;
  return n;
}
// Null when there is no live project, and otherwise null about one time in three, so calls with
// and without a project both occur.
inline json any_project(const Model& m, Rng& rng) {
  auto p = pick(m.live("project:"), rng);
  if (!p || rng() % 3 == 0) return nullptr;
  return *p;
}
// The first session without an outcome, in key order. The focus commands keep at most one open:
// `focus_start` stops the running one first and `work_focus_start` is not made while one runs.
inline std::optional<std::string> open_focus(const Model& m) {
  auto open = m.live_where("focus:", [](const json& f) { return f["outcome"].is_null(); });
  if (open.empty()) return std::nullopt;
  return open.front();
}
// A check-in that was dismissed or skipped and has not been cleared. Open ones (null choice) and
// those answered "later" or "done" do not count.
inline bool missed(const json& b) {
  return (b["choice"] == "dismissed" || b["choice"] == "skip") && b["cleared"] == false;
}

}  // namespace detail

// Built on the first call and shared afterwards, so the returned reference stays valid for the
// rest of the run. All changing state is in the `Model` and `Rng` passed to the lambdas.
inline const std::vector<WriteCommand>& write_commands() {
  using namespace detail;
  static const std::vector<WriteCommand> table = {
      // Reminders.
      {"reminder_create", 4,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // The due time lies about five years after the harness's clock, so the reminder is still
         // in the future while that clock stands at `kNow`.
         json args = {{"text", next_text(m)}, {"due", "2030-01-07T10:00"}};
         // Left out half the time, so the absent, true and false forms all get sent.
         if (rng() % 2) args["afterCall"] = coin(rng);
         return Call{args};
       },
       [](Model& m, const Call& c, const json& answer) {
         add(m, "reminder:", answer, reminder_entity(c.args["text"], "active", 0, 0, 0));
       }},
      {"reminders_create_batch", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         json items = json::array();
         const int n = 1 + static_cast<int>(rng() % 8);
         for (int i = 0; i < n; ++i) items.push_back({{"text", next_text(m)}, {"due", "2030-01-08T11:00"}});
         return Call{{{"items", items}}};
       },
       [](Model& m, const Call& c, const json& answer) {
         // Relies on the answer array having one entry per item, in the order sent. When the call
         // was cut off, each item gets a null answer and so lands in `fresh` separately.
         for (size_t i = 0; i < c.args["items"].size(); ++i)
           add(m, "reminder:", answer.is_array() ? answer[i] : json(nullptr),
               reminder_entity(c.args["items"][i]["text"], "active", 0, 0, 0));
       }},
      {"reminder_update", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}, {"text", next_text(m)}, {"due", "2030-02-01T09:30"}, {"repeat", nullptr}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "reminder:" + c.args["id"].get<std::string>(), [&](json& e) {
           // An update makes any reminder active again, even a completed one, and returns it to
           // the list. The `snoozed` and `skipped` counts are kept.
           e["text"] = c.args["text"];
           e["status"] = "active";
           e["listCleared"] = 0;
         });
       }},
      {"reminder_complete", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "reminder:" + c.args["id"].get<std::string>(), [](json& e) {
           e["status"] = "done";
           // Completing undoes an earlier clearing, so the finished reminder is expected in the
           // list again.
           e["listCleared"] = 0;
         });
       }},
      {"reminder_undo_complete", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "reminder:" + c.args["id"].get<std::string>(), [](json& e) {
           // On a reminder that is not done the call is still made but must change nothing.
           // Without this return, a cleared active reminder would wrongly have `listCleared`
           // reset.
           if (e["status"] != "done") return;
           e["status"] = "active";
           e["listCleared"] = 0;
         });
       }},
      {"reminder_snooze", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}, {"minutes", 1 + rng() % 120}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "reminder:" + c.args["id"].get<std::string>(), [](json& e) {
           e["status"] = "active";
           e["listCleared"] = 0;
           // Snoozing also reactivates a completed reminder. The minutes sent (1 to 120) are not
           // modelled, only that one more snooze happened.
           e["snoozed"] = e["snoozed"].get<int>() + 1;
         });
       }},
      {"reminder_dismiss", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "reminder:" + c.args["id"].get<std::string>(),
                [](json& e) { e["skipped"] = e["skipped"].get<int>() + 1; });
       }},
      {"reminders_clear_list", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         // The inner braces make a one-element array, the shape that the loop in `apply` walks.
         return Call{{{"ids", {*id}}}};
       },
       [](Model& m, const Call& c, const json&) {
         for (const auto& id : c.args["ids"])
           change(m, "reminder:" + id.get<std::string>(), [](json& e) { e["listCleared"] = 1; });
       }},
      {"reminder_delete", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("reminder:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}}};
       },
       [](Model& m, const Call& c, const json&) { m.at("reminder:" + c.args["id"].get<std::string>()) = nullptr; }},
      {"reminders_delete_batch", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto live = m.live("reminder:");
         // Shuffling and then cutting gives a random subset without repeated ids. The size is 1 to
         // 5, capped by what exists: with three live reminders and a draw of 5, all three go. So a
         // batch of one can occur, although two must be live.
         if (live.size() < 2) return std::nullopt;
         std::shuffle(live.begin(), live.end(), rng);
         live.resize(std::min<size_t>(live.size(), 1 + rng() % 5));
         return Call{{{"ids", live}}};
       },
       [](Model& m, const Call& c, const json&) {
         for (const auto& id : c.args["ids"]) m.at("reminder:" + id.get<std::string>()) = nullptr;
       }},

      // Settings.
      {"prefs_set", 3,
       [](Model&, Rng& rng) -> std::optional<Call> {
         static const char* keys[] = {"onboarded", "reducedMotion", "roam", "voiceEnabled", "actionSounds"};
         // A patch names one setting at a time, which also tests that the others keep their
         // values.
         return Call{{{"patch", {{one(keys, rng), coin(rng)}}}}};
       },
       [](Model& m, const Call& c, const json&) {
         for (const auto& [key, value] : c.args["patch"].items()) m.at("pref:" + key) = value;
       }},

      // Notes.
      {"note_create", 3,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // The limit is tested at the moment of the call, so with eight sticky notes the new one
         // is simply made non-sticky instead of the call being skipped.
         const bool sticky = rng() % 4 == 0 && sticky_notes(m) < 8;
         json input = {{"title", "crash title " + std::to_string(++m.serial)}, {"text", next_text(m)}};
         // Leaving the field out and sending null must both store no project; `apply` covers the
         // two with a null default.
         if (rng() % 3) input["projectId"] = any_project(m, rng);
         json args = {{"input", input}, {"sticky", sticky}};
         // A null colour lets the default apply: yellow for a sticky note, plain for any other.
         args["color"] = coin(rng) ? json(one(kNoteColors, rng)) : json(nullptr);
         return Call{args};
       },
       [](Model& m, const Call& c, const json& answer) {
         const bool sticky = c.args["sticky"] == true;
         const json& in = c.args["input"];
         add(m, "note:", answer,
             note_entity(in["title"], in["text"],
                         c.args["color"].is_null() ? (sticky ? "yellow" : "plain") : c.args["color"].get<std::string>(),
                         in.value("projectId", json(nullptr)), sticky));
       }},
      {"note_capture", 2,
       [](Model& m, Rng&) -> std::optional<Call> { return Call{{{"text", next_text(m)}}}; },
       [](Model& m, const Call& c, const json& answer) {
         add(m, "note:", answer, note_entity("", c.args["text"], "plain", nullptr, false));
       }},
      // A save of the words; a new project in it moves the note there.
      {"note_save", 3,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("note:"), rng);
         if (!id) return std::nullopt;
         // The call sends the version the model holds, and a successful save raises it by one. For
         // notes this is the sole command that does: flags, stickiness, place and losing a project
         // leave the version alone, so the next save must still send the old number.
         const json& n = m.at("note:" + *id);
         // Title and text are each either new or repeated from the model. A save that repeats both
         // still raises the version.
         json input = {{"title", coin(rng) ? json("saved title " + std::to_string(++m.serial)) : n["title"]},
                       {"text", coin(rng) ? json(next_text(m)) : n["text"]},
                       {"projectId", any_project(m, rng)}};
         return Call{{{"id", *id}, {"version", n["version"]}, {"input", input}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "note:" + c.args["id"].get<std::string>(), [&](json& n) {
           n["title"] = c.args["input"]["title"];
           n["text"] = c.args["input"]["text"];
           n["projectId"] = c.args["input"]["projectId"];
           n["version"] = n["version"].get<int64_t>() + 1;
         });
       }},
      // Pins, colours, on-top and folds.
      {"note_set", 3,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("note:"), rng);
         if (!id) return std::nullopt;
         // All four draws can fail, leaving an empty object. That is still a call worth making,
         // and `apply` then changes nothing. The flag names are the entity's field names, which is
         // what lets `apply` copy them across directly.
         json flags = json::object();
         if (coin(rng)) flags["pinned"] = coin(rng);
         if (rng() % 3 == 0) flags["color"] = one(kNoteColors, rng);
         if (rng() % 4 == 0) flags["onTop"] = coin(rng);
         if (rng() % 4 == 0) flags["collapsed"] = coin(rng);
         return Call{{{"id", *id}, {"flags", flags}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "note:" + c.args["id"].get<std::string>(), [&](json& n) {
           for (const auto& [flag, value] : c.args["flags"].items()) n[flag] = value;
         });
       }},
      {"note_duplicate", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("note:"), rng);
         if (!id) return std::nullopt;
         // The source note is copied into `extra` now, so the expected duplicate reflects the
         // words it had when the call was made.
         return Call{{{"id", *id}}, {}, m.at("note:" + *id)};
       },
       [](Model& m, const Call& c, const json& answer) {
         const json& n = c.extra;
         // An untitled note gives an untitled copy. Otherwise at most 195 bytes are kept and "
         // copy" adds five, giving 200 at most: "crash title 7" becomes "crash title 7 copy".
         // Cleaning afterwards merges a blank left at the cut with the one before "copy". Text,
         // colour and project carry over; pin, place, stickiness and version start afresh.
         const std::string title = n["title"].get<std::string>();
         add(m, "note:", answer,
             note_entity(title.empty() ? "" : clean_title(title.substr(0, 195) + " copy"), n["text"], n["color"],
                         n["projectId"], false));
       }},
      {"note_delete", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("note:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}}};
       },
       [](Model& m, const Call& c, const json&) { m.at("note:" + c.args["id"].get<std::string>()) = nullptr; }},
      {"note_sticky", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("note:"), rng);
         if (!id) return std::nullopt;
         const bool on = !m.at("note:" + *id)["sticky"].get<bool>();
         // Only turning on is limited; taking a note off is possible at any count.
         if (on && sticky_notes(m) >= 8) return std::nullopt;
         return Call{{{"id", *id}, {"on", on}}};
       },
       [](Model& m, const Call& c, const json&) {
         const std::string key = "note:" + c.args["id"].get<std::string>();
         if (c.args["on"] == true) {
           change(m, key, [](json& n) { n["sticky"] = true; });
           return;
         }
         // Taking off a note without words deletes it.
         const json& n = m.at(key);
         if (n.is_null()) return;
         // The title must be exactly empty and the text nothing but blanks. A titled note with no
         // text survives being taken off.
         if (n["title"] == "" && n["text"].get<std::string>().find_first_not_of(" \t\r\n") == std::string::npos) {
           m.at(key) = nullptr;
           return;
         }
         // Coming off also unfolds the note, while its recorded place stays for the next time it
         // is made sticky.
         change(m, key, [](json& e) {
           e["sticky"] = false;
           e["collapsed"] = false;
         });
       }},
      // Where the user left a sticky window: its window is shown, moved and
      // resized, then the page records the place.
      {"note_sticky_place", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // Restricted to notes that are already sticky, so the preceding `note_sticky` request
         // with `on` true changes nothing in the model and needs no handling in `apply`.
         auto id = pick(m.live_where("note:", [](const json& n) { return n["sticky"] == true; }), rng);
         if (!id) return std::nullopt;
         const std::string label = "sticky-" + *id;
         // Position falls in 0 to 1599 by 0 to 899, and size in 160 to 559 by 120 to 519.
         const int x = static_cast<int>(rng() % 1600), y = static_cast<int>(rng() % 900);
         const int w = 160 + static_cast<int>(rng() % 400), h = 120 + static_cast<int>(rng() % 400);
         // The order matters: the window must be shown before it can be moved or resized, and both
         // events must come before the call that records the place. That call sends just the id,
         // so the expected rectangle travels in `extra`.
         return Call{{{"id", *id}},
                     {{{"call", "note_sticky"}, {"args", {{"id", *id}, {"on", true}}}},
                      {{"windowEvent", {{"label", label}, {"event", "moved"}, {"x", x}, {"y", y}}}},
                      {{"windowEvent", {{"label", label}, {"event", "resized"}, {"width", w}, {"height", h}}}}},
                     json::array({x, y, w, h})};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "note:" + c.args["id"].get<std::string>(), [&](json& n) {
           // Copied because the height may be replaced. With a stored place of [10, 20, 300, 400]
           // and a folded window reported at [50, 60, 320, 130], the result is [50, 60, 320, 400].
           // If no height was recorded yet, it stays null.
           json place = c.extra;
           // A folded window never overwrites the unfolded height.
           if (n["collapsed"] == true) place[3] = n["place"][3];
           n["place"] = place;
         });
       }},

      // Work: projects, tasks, their actions and the day's plan.
      {"work_project_create", 2,
       [](Model& m, Rng&) -> std::optional<Call> {
         // Counts live projects, so deleting one makes room under the limit of 100.
         if (m.live("project:").size() >= 100) return std::nullopt;
         return Call{{{"name", "project " + std::to_string(++m.serial)}}};
       },
       [](Model& m, const Call& c, const json& answer) {
         add(m, "project:", answer,
             {{"name", c.args["name"]}, {"checkpoint", ""}, {"nextStep", ""}, {"version", 1}});
       }},
      {"work_project_update", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("project:"), rng);
         if (!id) return std::nullopt;
         const std::string n = std::to_string(++m.serial);
         // One serial number is shared by the three fields, so a project that mixes two updates
         // can be recognised by its differing numbers.
         return Call{{{"id", *id},
                      {"version", m.at("project:" + *id)["version"]},
                      {"input", {{"name", "project " + n}, {"checkpoint", "checkpoint " + n}, {"nextStep", "step " + n}}}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "project:" + c.args["id"].get<std::string>(), [&](json& p) {
           for (const auto& [field, value] : c.args["input"].items()) p[field] = value;
           p["version"] = p["version"].get<int64_t>() + 1;
         });
       }},
      {"work_project_delete", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("project:"), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}, {"version", m.at("project:" + *id)["version"]}}};
       },
       [](Model& m, const Call& c, const json&) {
         const json id = c.args["id"];
         m.at("project:" + id.get<std::string>()) = nullptr;
         // Its tasks and notes stay, without a project.
         for (auto& [key, value] : m.entities) {
           // Only the link is cleared; the versions of those tasks and notes do not rise, so later
           // calls must keep sending the old ones. Values are changed in place and no key is added
           // or removed during the walk.
           if (!value.is_null() && (key.starts_with("task:") || key.starts_with("note:")) && value["projectId"] == id)
             value["projectId"] = nullptr;
         }
       }},
      {"work_task_create", 3,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // A star is asked for one time in three, and just while fewer than three open tasks have
         // one.
         const bool priority = rng() % 3 == 0 && important_open_tasks(m) < 3;
         return Call{{{"input",
                       {{"text", "task " + std::to_string(++m.serial)},
                        {"projectId", any_project(m, rng)},
                        {"priority", priority},
                        {"today", coin(rng)}}}}};
       },
       [](Model& m, const Call& c, const json& answer) {
         const json& in = c.args["input"];
         add(m, "task:", answer, task_entity(in["text"], in["projectId"], in["priority"], in["today"]));
       }},
      {"work_task_update", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("task:"), rng);
         if (!id) return std::nullopt;
         const json& t = m.at("task:" + *id);
         // The task itself is left out of the count so that it can keep its own star. A finished
         // task may ask for one whatever the count, because `apply` drops it anyway.
         const bool priority = coin(rng) && (t["completed"] == true || important_open_tasks(m, *id) < 3);
         return Call{{{"id", *id},
                      {"version", t["version"]},
                      {"input",
                       {{"text", "task " + std::to_string(++m.serial)},
                        {"projectId", any_project(m, rng)},
                        {"priority", priority},
                        {"today", coin(rng)}}}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "task:" + c.args["id"].get<std::string>(), [&](json& t) {
           // `today` is part of the input but is not read here: the model expects an update to
           // leave `plannedFor` as it was.
           const json& in = c.args["input"];
           t["text"] = in["text"];
           t["projectId"] = in["projectId"];
           // A finished task keeps no star.
           t["priority"] = in["priority"] == true && t["completed"] == false;
           t["version"] = t["version"].get<int64_t>() + 1;
         });
       }},
      {"work_task_action", 4,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto id = pick(m.live("task:"), rng);
         if (!id) return std::nullopt;
         const json& t = m.at("task:" + *id);
         const bool done = t["completed"] == true;
         // The first five actions are allowed on any task, even when they change nothing, such as
         // completing a finished one. Planning and starring are added for open tasks only, so the
         // list is never empty and the `pick` below has a value.
         std::vector<std::string> can = {"complete", "reopen", "delete", "deprioritize", "unplan"};
         if (!done) {
           can.insert(can.end(), {"today", "tomorrow"});
           if (important_open_tasks(m, *id) < 3) can.push_back("prioritize");
         }
         return Call{{{"id", *id}, {"version", t["version"]}, {"action", *pick(can, rng)}}};
       },
       [](Model& m, const Call& c, const json&) {
         const std::string key = "task:" + c.args["id"].get<std::string>();
         const std::string action = c.args["action"];
         if (action == "delete") {
           m.at(key) = nullptr;
           // Its focus sessions stay, without a task.
           for (auto& [other, value] : m.entities) {
             // As with deleting a project, only the link goes; the session keeps its minutes and
             // outcome.
             if (!value.is_null() && other.starts_with("focus:") && value["taskId"] == c.args["id"])
               value["taskId"] = nullptr;
           }
           return;
         }
         change(m, key, [&](json& t) {
           if (action == "complete") {
             // The date is set only on the change from open to finished, so completing again keeps
             // the first date. This test must come before `completed` is overwritten. Reopening
             // clears the date but does not give back the star.
             if (t["completed"] == false) t["completedOn"] = kToday;
             t["completed"] = true;
             t["priority"] = false;
           } else if (action == "reopen") {
             t["completed"] = false;
             t["completedOn"] = nullptr;
           } else if (action == "prioritize") {
             t["priority"] = true;
           } else if (action == "deprioritize") {
             t["priority"] = false;
           } else if (action == "today") {
             t["plannedFor"] = kToday;
           } else if (action == "tomorrow") {
             t["plannedFor"] = kTomorrow;
           } else if (action == "unplan") {
             t["plannedFor"] = nullptr;
           }
           // Runs after every action but delete, including those that changed nothing, so even
           // unplanning an unplanned task raises the version.
           t["version"] = t["version"].get<int64_t>() + 1;
         });
       }},
      {"daily_save", 2,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // If the day has no plan yet, `at` gives null and the call sends version 0; the save then
         // stores version 1, and the next one sends 1 and stores 2.
         const json& plan = m.at(std::string("plan:") + kToday);
         const std::string n = std::to_string(++m.serial);
         return Call{{{"input",
                       {{"day", kToday},
                        {"goal", "goal " + n},
                        {"reflection", coin(rng) ? "went well " + n : ""},
                        {"nextStep", "next " + n},
                        {"reviewed", coin(rng)},
                        {"version", plan.is_null() ? 0 : plan["version"].get<int64_t>()}}}}};
       },
       [](Model& m, const Call& c, const json&) {
         const json& in = c.args["input"];
         // Replaces the whole plan instead of merging into it. The day is not stored as a field
         // because it is already in the key.
         m.at(std::string("plan:") + kToday) = {{"goal", in["goal"]},
                                                 {"reflection", in["reflection"]},
                                                 {"nextStep", in["nextStep"]},
                                                 {"reviewed", in["reviewed"]},
                                                 {"version", in["version"].get<int64_t>() + 1}};
       }},

      // Focus sessions.
      {"focus_start", 2,
       [](Model&, Rng& rng) -> std::optional<Call> { return Call{{{"minutes", 5 + rng() % 176}}}; },
       [](Model& m, const Call& c, const json& answer) {
         // A session already running ends, stopped.
         if (auto open = open_focus(m)) m.at("focus:" + *open)["outcome"] = "stopped";
         // Added after the old session is stopped. In the reverse order `open_focus` could find
         // the new row and mark that one stopped.
         add(m, "focus:", answer, {{"minutes", c.args["minutes"]}, {"taskId", nullptr}, {"outcome", nullptr}});
       }},
      {"work_focus_start", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // Unlike `focus_start`, this one is not made while a session runs, so its `apply` has
         // nothing to stop.
         if (open_focus(m)) return std::nullopt;
         auto task = pick(m.live_where("task:", [](const json& t) { return t["completed"] == false; }), rng);
         if (!task) return std::nullopt;
         return Call{{{"id", *task}, {"minutes", 5 + rng() % 176}}};
       },
       [](Model& m, const Call& c, const json& answer) {
         add(m, "focus:", answer, {{"minutes", c.args["minutes"]}, {"taskId", c.args["id"]}, {"outcome", nullptr}});
       }},
      {"focus_stop", 2,
       [](Model&, Rng&) -> std::optional<Call> { return Call{json::object()}; },
       [](Model& m, const Call&, const json&) {
         // With no session running the call is still made and leaves the model unchanged.
         if (auto open = open_focus(m)) m.at("focus:" + *open)["outcome"] = "stopped";
       }},

      // Health breaks: answers to the check-ins shown (the loop puts them in
      // the file between rounds), the missed ones and the settings.
      {"nudge_answer", 4,
       [](Model&, Rng& rng) -> std::optional<Call> {
         static const char* choices[] = {"done", "later", "skip", "dismissed"};
         // Made without looking for an open check-in of that kind; when there is none, `apply`
         // finds no row and the answer has no effect.
         return Call{{{"kind", one(kBreakKinds, rng)}, {"choice", one(choices, rng)}}};
       },
       [](Model& m, const Call& c, const json&) {
         // The newest open check-in of the kind takes the answer.
         std::string newest;
         for (const auto& id : m.live_where("break:", [&](const json& b) {
                return b["kind"] == c.args["kind"] && b["choice"].is_null() && b["recovery"] == false;
              })) {
           // `shownAt` holds timestamps compared as text, which follows time order as long as they
           // share one format like that of `kNowUtc`. On a tie the strict comparison keeps the
           // first in key order. Recovery rows are filtered out above, since `nudge_finish_missed`
           // answers those.
           if (newest.empty() || m.at("break:" + id)["shownAt"] > m.at("break:" + newest)["shownAt"]) newest = id;
         }
         if (!newest.empty()) m.at("break:" + newest)["choice"] = c.args["choice"];
       }},
      {"nudges_clear_missed", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto ids = m.live_where("break:", missed);
         if (ids.empty()) return std::nullopt;
         std::shuffle(ids.begin(), ids.end(), rng);
         // Clears one to three of the missed check-ins, or fewer if fewer exist. Their choice
         // stays; only `cleared` changes, which takes them out of `missed`.
         ids.resize(std::min<size_t>(ids.size(), 1 + rng() % 3));
         return Call{{{"ids", ids}}};
       },
       [](Model& m, const Call& c, const json&) {
         for (const auto& id : c.args["ids"])
           change(m, "break:" + id.get<std::string>(), [](json& b) { b["cleared"] = true; });
       }},
      {"nudge_start_missed", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         auto first = pick(m.live_where("break:", missed), rng);
         if (!first) return std::nullopt;
         // Starting from a random missed row guarantees that the chosen kind has at least one id
         // to send. All missed rows of that kind are then cleared together.
         const json kind = m.at("break:" + *first)["kind"];
         auto ids = m.live_where("break:", [&](const json& b) { return missed(b) && b["kind"] == kind; });
         return Call{{{"kind", kind}, {"ids", ids}}};
       },
       [](Model& m, const Call& c, const json& answer) {
         for (const auto& id : c.args["ids"])
           change(m, "break:" + id.get<std::string>(), [](json& b) { b["cleared"] = true; });
         // The recovery row starts out cleared, so `missed` does not count it even if it is later
         // skipped or dismissed.
         json row = {{"kind", c.args["kind"]}, {"choice", nullptr}, {"cleared", true}, {"recovery", true},
                     {"shownAt", kNowUtc}};
         // Here the answer is the new id itself, not an object with an "id" field, so `add` cannot
         // be used and the same split is made by hand.
         if (answer.is_string()) m.at("break:" + answer.get<std::string>()) = row;
         else m.fresh.emplace_back("break:", row);
       }},
      {"nudge_finish_missed", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // Looks for recovery rows still without a choice, which `nudge_start_missed` creates. The
         // choices offered do not include "later".
         auto id = pick(m.live_where("break:", [](const json& b) { return b["recovery"] == true && b["choice"].is_null(); }), rng);
         if (!id) return std::nullopt;
         static const char* choices[] = {"done", "skip", "dismissed"};
         return Call{{{"id", *id}, {"choice", one(choices, rng)}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "break:" + c.args["id"].get<std::string>(), [&](json& b) { b["choice"] = c.args["choice"]; });
       }},
      {"nudge_resolve_missed", 1,
       [](Model& m, Rng& rng) -> std::optional<Call> {
         // Narrower than `missed`: a skipped check-in does not qualify. Resolving with "skip" also
         // sets `cleared`, so the row does not come back as missed.
         auto id = pick(m.live_where("break:", [](const json& b) { return b["choice"] == "dismissed" && b["cleared"] == false; }), rng);
         if (!id) return std::nullopt;
         return Call{{{"id", *id}, {"choice", coin(rng) ? "done" : "skip"}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "break:" + c.args["id"].get<std::string>(), [&](json& b) {
           b["choice"] = c.args["choice"];
           b["cleared"] = true;
         });
       }},
      {"nudge_set", 1,
       [](Model&, Rng& rng) -> std::optional<Call> {
         // The interval runs from 5 to 240 minutes. `apply` goes through `change`, so the kind's
         // settings row must already be in the model; it is not created here.
         return Call{{{"kind", one(kBreakKinds, rng)}, {"enabled", coin(rng)}, {"intervalMinutes", 5 + rng() % 236}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "nudge:" + c.args["kind"].get<std::string>(), [&](json& n) {
           n["enabled"] = c.args["enabled"];
           n["intervalMinutes"] = c.args["intervalMinutes"];
         });
       }},
      {"nudge_timer_set", 1,
       [](Model&, Rng& rng) -> std::optional<Call> {
         // From 5 to 3600 seconds. This sets the timer length alone and leaves the interval and
         // the enabled flag as they are.
         return Call{{{"kind", one(kBreakKinds, rng)}, {"seconds", 5 + rng() % 3596}}};
       },
       [](Model& m, const Call& c, const json&) {
         change(m, "nudge:" + c.args["kind"].get<std::string>(), [&](json& n) { n["timerSeconds"] = c.args["seconds"]; });
       }},

      // The robot's profile.
      {"profile_set", 2,
       [](Model&, Rng& rng) -> std::optional<Call> {
         static const char* personalities[] = {"buddy", "coach", "savage"};
         static const char* chattiness[] = {"quiet", "normal", "chatty"};
         json patch = json::object();
         if (coin(rng)) patch["personality"] = one(personalities, rng);
         // The `empty` test forces a chattiness when no personality was drawn, so the patch has
         // one or two fields and never none.
         if (patch.empty() || coin(rng)) patch["chattiness"] = one(chattiness, rng);
         return Call{{{"patch", patch}}};
       },
       [](Model& m, const Call& c, const json&) {
         for (const auto& [field, value] : c.args["patch"].items()) m.at("profile")[field] = value;
       }},

      // Quiet mode and pauses: kept while the program runs, read back here.
      {"dnd_set", 1,
       [](Model&, Rng& rng) -> std::optional<Call> { return Call{{{"on", coin(rng)}}}; },
       [](Model& m, const Call& c, const json&) { m.quiet["dnd"] = c.args["on"]; }},
      {"nudges_pause", 1,
       [](Model&, Rng& rng) -> std::optional<Call> { return Call{{{"minutes", rng() % 4 == 0 ? 0 : 1 + rng() % 1440}}}; },
       [](Model& m, const Call& c, const json&) {
         const int64_t minutes = c.args["minutes"];
         // Counted from the fixed clock, so the end can be predicted exactly: 30 minutes gives
         // 1736154000000 + 1800000 = 1736155800000.
         m.quiet["pausedUntilMs"] = minutes == 0 ? json(nullptr) : json(kNowMs + minutes * 60'000);
       }},
      {"quiet_get", 1,
       [](Model&, Rng&) -> std::optional<Call> { return Call{json::object()}; },
       [](Model&, const Call&, const json&) {},
       [](const Model& m, const json& answer) -> std::string {
         // Compares the whole object, so an extra or missing field fails just as a wrong value
         // does. The empty `apply` above reflects that reading changes nothing.
         return answer == m.quiet ? "" : "quiet_get answered " + answer.dump() + ", the writes left " + m.quiet.dump();
       }},

      {"data_delete_all", 0,  // rare: weighted by the loop itself
       [](Model&, Rng&) -> std::optional<Call> { return Call{json::object()}; },
       [](Model& m, const Call&, const json&) {
         // Deleted rows are set to null and their keys kept, so a row that reappears after the
         // wipe is still caught. Break settings and the profile go back to defaults instead of
         // vanishing.
         for (auto& [key, value] : m.entities) {
           if (key.starts_with("nudge:")) {
             // Interval in minutes, then timer in seconds. A `nudge:` key of a kind missing from
             // this map makes `at` throw, so a new kind needs an entry here. Dropping the six
             // characters of the prefix turns "nudge:water" into "water", giving 60 and 30.
             static const std::map<std::string, std::pair<int, int>> seeded = {
                 {"move", {30, 120}}, {"eyes", {30, 20}}, {"water", {60, 30}}, {"stretch", {30, 60}}, {"break", {120, 300}}};
             const auto& [interval, timer] = seeded.at(key.substr(6));
             value = {{"enabled", true}, {"intervalMinutes", interval}, {"timerSeconds", timer}};
           } else if (key == "profile") {
             value = {{"personality", "buddy"}, {"chattiness", "normal"}};
           } else {
             value = nullptr;
           }
         }
         // Quiet mode lives outside `entities`, so the walk above does not reach it and it has to
         // be reset separately.
         m.quiet = quiet_at_start();
       }},
  };
  return table;
}

}  // namespace nilora::reliability
