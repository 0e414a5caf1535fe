/*
 * Answers the health-break commands: each handler parses its arguments, refuses if any is bad, and
 * only then dereferences them. Except for the preview, the work goes through `run`, which hands
 * the body a locked connection and one clock reading and announces a change once the body has
 * succeeded. Commands that need the scheduler's memory take its lock through the hooks inside that
 * body, so the order is always connection first, scheduler state second. Counters live in that
 * memory and rows in the database; answering a nudge changes both.
 */
#include "breaks/commands.h"

#include <algorithm>
#include <memory>
#include <string>

#include "breaks/events.h"
#include "breaks/settings.h"
#include "repeat/repeat.h"
#include "storage/app_state.h"
#include "storage/settings/store.h"

namespace nilora {
namespace {

using ojson = nlohmann::ordered_json;

// `one_of` gives the position of the matched word, which then indexes `kNudgeKinds`, so the words
// here must stay in that table's order. Handlers test `args.ok()` before they use the result.
std::optional<NudgeKind> read_kind(Args& args) {
  auto i = args.one_of("kind", {"move", "eyes", "water", "stretch", "break"});
  if (!i) return std::nullopt;
  return kNudgeKinds[*i];
}

// Locks the connection, reads the clock once and runs the body. Only after the
// lock is released, and only on success, does a change wake the scheduler
// (when `wakes`) and send `scope` (when not empty).
template <class Body>
CommandReply run(AppState& app, bool wakes, std::string_view scope, Body&& body) {
  // Called on the spot so that `held` is destroyed at its return: the connection is free again
  // before anything below runs.
  Result<ojson> out = [&]() -> Result<ojson> {
    auto held = app.db.file.lock_and_check();
    if (!held) return fail(held.error());
    // Read after the lock is won, so a long wait for it does not leave the body with an old time.
    const ClockReading now = app.now();
    return body(**held, now);
  }();
  if (out) {
    if (wakes) app.wake_scheduler();
    if (!scope.empty()) emit_changed(app, scope);
  }
  return to_reply(std::move(out));
}

// Success becomes JSON null, the reply of commands that have nothing to tell.
Result<ojson> done(const Status& s) {
  if (!s) return fail(s.error());
  return ojson(nullptr);
}

// Seconds from `now` until breaks can next be counted: the end of a wrap-up,
// else the next start of the break hours; 0 inside them.
int64_t seconds_until_counting(const ClockReading& now, const std::optional<LocalDateTime>& wrapped_until,
                               std::string_view active_from, std::string_view active_until) {
  // Stays empty when nothing holds counting back. The wrap-up test is strict and in whole minutes,
  // so a wrap-up no longer counts in the very minute it names.
  std::optional<LocalDateTime> start;
  if (wrapped_until && local_minutes(now.local) < local_minutes(*wrapped_until)) {
    start = wrapped_until;
  } else {
    start = shift_into_break_hours(break_hours_window(active_from, active_until), now.local);
  }
  if (!start) return 0;
  // The minutes are taken from the start of the current minute, so the seconds already gone are
  // subtracted: at 08:40:20 with a start at 09:00 this is 20 * 60 - 20 = 1180.
  const int64_t secs = (local_minutes(*start) - local_minutes(now.local)) * 60 - now.second;
  return std::max<int64_t>(secs, 0);
}

// Records the user's choice on the newest open row and then adjusts the counters of that kind. The
// reply is null, or a "lessOften" object when this was the third skip or dismissal in a row. The
// caller already holds the connection.
Result<ojson> answer(sql::Connection& db, const BreaksHooks& hooks, const ClockReading& now, NudgeKind kind,
                     const std::string& choice) {
  if (choice != "done" && choice != "later" && choice != "skip" && choice != "dismissed")
    return fail(AppError::invalid("unknown choice"));
  ojson reply = nullptr;
  // The row and the counters change under one hold of the scheduler-state lock, so whoever takes
  // it next finds both done.
  auto r = hooks.lock([&](BreaksView& v) -> Status {
    // The settings are read before the answer is written, so that a failed
    // read leaves the row open for the page to answer again.
    std::optional<int64_t> later_count;
    // "later" moves the counter so that 15 minutes are left. With a 45-minute interval, 2700 - 900
    // = 1800 seconds count as done. An interval under 15 minutes restarts from 0, so 10 minutes
    // means 10 more. A kind without a settings row is taken as hourly. For `Break` the counter is
    // left as it is.
    if (choice == "later" && kind != NudgeKind::Break) {
      auto settings = load_nudge_settings(db);
      if (!settings) return fail(settings.error());
      const NudgeSetting* s = find_setting(*settings, kind);
      const int64_t interval = s ? int64_t{s->interval_minutes} * 60 : 3'600;
      later_count = interval >= 900 ? interval - 900 : 0;
    }
    // Written before the counters are touched: if it fails, the streak and the counted seconds
    // stay as they were.
    if (auto w = answer_newest_open(db, now.utc_ms, kind, choice); !w) return w;
    BreaksState& b = v.breaks;
    const size_t i = kind_index(kind);
    if (choice == "skip" || choice == "dismissed") {
      // Skips and dismissals share one streak, and "done" or "later" ends it. Starting again from
      // 0 at the third means the next suggestion needs three more.
      if (++b.skip_streak[i] >= 3) {
        b.skip_streak[i] = 0;
        reply = ojson::object();
        reply["type"] = "lessOften";
        reply["kind"] = std::string(nudge_kind_name(kind));
      }
      return {};
    }
    // Only "later" on a kind other than `Break` has a value here; "done" leaves the counted
    // seconds alone.
    if (later_count) b.active_secs[i] = *later_count;
    b.skip_streak[i] = 0;
    return {};
  });
  if (!r) return fail(r.error());
  return reply;
}

}  // namespace

// Works from the values passed in alone, so the caller must have read them together under the
// locks. In the result null means that no countdown is running for the kind, while 0 means it is
// due.
ojson nudges_status_json(const std::vector<NudgeSetting>& settings, const BreaksState& breaks,
                         const SchedulerGlance& glance, const ClockReading& now, std::string_view active_from,
                         std::string_view active_until) {
  const bool paused = glance.paused_until && now.utc_ms < *glance.paused_until;
  // Before the scheduler's first pass there is no countdown to report, and a running focus session
  // or a pause stops it for all kinds.
  const bool counting = glance.last_tick_at && !glance.focus_running && !paused;
  // Time until counting can start, the same for each kind, so it is added to what is left of each
  // interval.
  const int64_t offset = seconds_until_counting(now, glance.wrapped_until, active_from, active_until);
  ojson out = ojson::array();
  for (const NudgeSetting& s : settings) {
    ojson item = ojson::object();
    item["kind"] = std::string(nudge_kind_name(s.kind));
    item["enabled"] = s.enabled;
    item["intervalMinutes"] = s.interval_minutes;
    // While a break is on show its own countdown is withheld; the other kinds still report theirs.
    if (s.enabled && counting && !(s.kind == NudgeKind::Break && breaks.break_shown)) {
      const int64_t remaining =
          offset + int64_t{s.interval_minutes} * 60 - breaks.active_secs[kind_index(s.kind)];
      // Rounded up, so 0 appears only when the nudge is due: with 1500 seconds left the answer is
      // 25 minutes, with 1501 it is 26, and with 1 it is 1.
      item["nextInMinutes"] = remaining <= 0 ? 0 : (remaining + 59) / 60;
    } else {
      item["nextInMinutes"] = nullptr;
    }
    out.push_back(std::move(item));
  }
  return out;
}

// The handlers stay in the table after this call returns, so those that need the hooks share
// ownership of one constant copy.
void register_breaks_commands(CommandTable& table, BreaksHooks given) {
  auto hooks = std::make_shared<const BreaksHooks>(std::move(given));

  table.add("nudges_get", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return run(app, false, "", [](sql::Connection& db, const ClockReading&) -> Result<ojson> {
      auto settings = load_nudge_settings(db);
      if (!settings) return fail(settings.error());
      return nudge_settings_json(*settings);
    });
  });

  table.add("nudge_set", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto kind = read_kind(args);
    auto enabled = args.boolean("enabled");
    auto minutes = args.u32("intervalMinutes");
    if (!args.ok()) return refuse(args);
    // Wakes the scheduler because the switch and the interval decide when the next nudge is due.
    // Capturing by reference is enough, since `run` finishes the body before it returns.
    return run(app, true, "nudges", [&](sql::Connection& db, const ClockReading& now) {
      return done(set_nudge_interval(db, now.utc_ms, *kind, *enabled, *minutes));
    });
  });

  table.add("nudge_timer_set", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto kind = read_kind(args);
    auto seconds = args.u32("seconds");
    if (!args.ok()) return refuse(args);
    // No wake here: the timer length plays no part in the countdown to the next nudge.
    return run(app, false, "nudges", [&](sql::Connection& db, const ClockReading& now) {
      return done(set_nudge_timer(db, now.utc_ms, *kind, *seconds));
    });
  });

  // Switches every recommended kind on with its recommended interval and timer. The counted
  // seconds are not touched.
  table.add("nudges_reset", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return run(app, true, "nudges", [](sql::Connection& db, const ClockReading& now) -> Result<ojson> {
      // One transaction: a failing write leaves every row as it was.
      {
        // The inner block ends the transaction before the settings are read back, so the reply
        // shows what is stored.
        auto tx = sql::Transaction::begin(db);
        if (!tx) return fail(tx.error());
        for (const NudgeSetting& s : kRecommendedNudges) {
          if (auto r = set_nudge_interval(db, now.utc_ms, s.kind, true, s.interval_minutes); !r) return fail(r.error());
        }
        for (const NudgeSetting& s : kRecommendedNudges) {
          if (auto r = set_nudge_timer(db, now.utc_ms, s.kind, s.timer_seconds); !r) return fail(r.error());
        }
        if (auto c = tx->commit(); !c) return fail(c.error());
      }
      auto settings = load_nudge_settings(db);
      if (!settings) return fail(settings.error());
      return nudge_settings_json(*settings);
    });
  });

  table.add("nudges_status", [hooks](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return run(app, false, "", [&](sql::Connection& db, const ClockReading& now) -> Result<ojson> {
      ojson out;
      // Settings and counters are read under both locks, so a countdown never mixes an interval
      // with counters from another moment.
      auto r = hooks->lock([&](BreaksView& v) -> Status {
        auto prefs = load_settings(db);
        if (!prefs) return fail(prefs.error());
        auto settings = load_nudge_settings(db);
        if (!settings) return fail(settings.error());
        out = nudges_status_json(*settings, v.breaks, v.glance, now, prefs->active_from, prefs->active_until);
        return {};
      });
      if (!r) return fail(r.error());
      return out;
    });
  });

  table.add("nudge_answer", [hooks](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto kind = read_kind(args);
    auto choice = args.text("choice");
    if (!args.ok()) return refuse(args);
    // Wakes the scheduler since "later" may have moved the counter, and with it the next due time.
    return run(app, true, "activity", [&](sql::Connection& db, const ClockReading& now) {
      return answer(db, *hooks, now, *kind, *choice);
    });
  });

  // Takes no lock and writes no row, so a preview leaves the counters and the history alone. The
  // hook may be unset; the reply is null either way.
  table.add("nudge_preview", [hooks](AppState&, Args& args, const std::string&) -> CommandReply {
    auto kind = read_kind(args);
    if (!args.ok()) return refuse(args);
    if (hooks->preview) hooks->preview(*kind);
    return ojson(nullptr);
  });

  table.add("nudge_less_often", [hooks](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto kind = read_kind(args);
    if (!args.ok()) return refuse(args);
    return run(app, true, "nudges", [&](sql::Connection& db, const ClockReading& now) -> Result<ojson> {
      // The interval is read and lengthened under the same locks, so no other change slips in
      // between. The on/off switch is written back as found, and a kind without a settings row
      // counts as success.
      auto r = hooks->lock([&](BreaksView&) -> Status {
        auto settings = load_nudge_settings(db);
        if (!settings) return fail(settings.error());
        const NudgeSetting* s = find_setting(*settings, *kind);
        if (!s) return {};
        return set_nudge_interval(db, now.utc_ms, *kind, s->enabled, less_often_interval(s->interval_minutes));
      });
      return done(r);
    });
  });

  table.add("nudges_missed", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return run(app, false, "", [](sql::Connection& db, const ClockReading&) -> Result<ojson> {
      auto rows = list_missed(db);
      if (!rows) return fail(rows.error());
      // Keeps the order of `list_missed`, newest first; an empty list gives an empty array, not
      // null.
      ojson out = ojson::array();
      for (const MissedBreak& m : *rows) {
        ojson item = ojson::object();
        item["id"] = m.id;
        item["kind"] = m.kind;
        item["shownAt"] = m.shown_at;
        out.push_back(std::move(item));
      }
      return out;
    });
  });

  table.add("nudges_clear_missed", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto ids = args.texts("ids");
    if (!args.ok()) return refuse(args);
    // Ids that are no longer pending are passed over without an error, and the change is sent all
    // the same.
    return run(app, false, "activity", [&](sql::Connection& db, const ClockReading& now) {
      return done(clear_missed(db, now.utc_ms, *ids));
    });
  });

  table.add("nudge_start_missed", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto kind = read_kind(args);
    auto ids = args.texts("ids");
    if (!args.ok()) return refuse(args);
    // The reply is the id of the new recovery row, which `nudge_finish_missed` takes to record how
    // it ended.
    return run(app, false, "activity", [&](sql::Connection& db, const ClockReading& now) -> Result<ojson> {
      auto id = start_recovery_break(db, now.utc_ms, *kind, *ids);
      if (!id) return fail(id.error());
      return ojson(*id);
    });
  });

  table.add("nudge_finish_missed", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto choice = args.text("choice");
    if (!args.ok()) return refuse(args);
    return run(app, false, "activity", [&](sql::Connection& db, const ClockReading& now) {
      return done(finish_recovery_break(db, now.utc_ms, *id, *choice));
    });
  });

  // Settles the missed row itself, without a recovery row; `nudge_finish_missed` is for a recovery
  // that was started.
  table.add("nudge_resolve_missed", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto choice = args.text("choice");
    if (!args.ok()) return refuse(args);
    return run(app, false, "activity", [&](sql::Connection& db, const ClockReading& now) {
      return done(resolve_missed_nudge(db, now.utc_ms, *id, *choice));
    });
  });
}

}  // namespace nilora
