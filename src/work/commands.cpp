#include "work/commands.h"

#include "lib/events.h"
#include "work/counters.h"
#include "work/daily.h"
#include "work/input.h"
#include "work/projects.h"
#include "work/report.h"
#include "work/snapshot.h"
#include "work/summary.h"
#include "work/tasks.h"

namespace nilora {
namespace {

using Json = nlohmann::ordered_json;

enum class Announce { No, Work };

// Locks the connection, reads the clock once and runs the body. A write tells
// the pages "work" once, after the lock is released and only on success. No
// work command wakes the scheduler: nothing here changes timed data.
template <class Body>
CommandReply run(AppState& app, Announce announce, Body&& body) {
  Result<Json> out = [&]() -> Result<Json> {
    auto held = app.db.file.lock_and_check();
    if (!held) return fail(held.error());
    const ClockReading now = app.now();
    return body(**held, now);
  }();
  if (out && announce == Announce::Work) emit_changed(app, "work");
  return to_reply(std::move(out));
}

template <class T, class ToJson>
Result<Json> answer(Result<T> r, ToJson to_json) {
  if (!r) return fail(r.error());
  return to_json(*r);
}

Result<Json> answer(Status s) {
  if (!s) return fail(s.error());
  return Json(nullptr);
}

std::optional<TaskAction> read_action(Args& args) {
  auto index = args.one_of("action", {"complete", "reopen", "delete", "prioritize", "deprioritize", "today",
                                      "tomorrow", "unplan"});
  if (!index) return std::nullopt;
  return static_cast<TaskAction>(*index);
}

}  // namespace

void register_work_commands(CommandTable& table, ProjectNoteDrafts& drafts) {
  table.add("work_project_create", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto name = args.text("name");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::Work, [&](sql::Connection& db, const ClockReading& now) {
      return answer(create_project(db, now, *name), project_to_json);
    });
  });

  table.add("work_project_update", [&drafts](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto version = args.i64("version");
    auto input = read_project_input(args, "input");
    // The number of the card's draft whose note this is. An update without
    // one (a rename) stores the project's note as it was, not the card's
    // words, so it lets go only of a draft with the very same note.
    auto seq = args.opt_i64("seq").value_or(0);
    if (!args.ok()) return refuse(args);
    return run(app, Announce::Work, [&](sql::Connection& db, const ClockReading& now) {
      auto saved = update_project(db, now, *id, *version, *input);
      if (saved && saved->next_step.empty()) {
        drafts.stored(*id, seq, [&](const std::string& held) { return held == saved->checkpoint; });
      }
      return answer(std::move(saved), project_to_json);
    });
  });

  // Memory only: the note a project card holds right now, stored on the way
  // out should the program end before the card's own save.
  table.add("work_project_draft", [&drafts](AppState&, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto seq = args.i64("seq");
    auto note = args.text("note");
    if (!args.ok()) return refuse(args);
    drafts.hold(*id, *seq, std::move(*note));
    return Json(nullptr);
  });

  table.add("work_project_delete", [&drafts](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto version = args.i64("version");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::Work, [&](sql::Connection& db, const ClockReading&) -> Result<Json> {
      auto deleted = delete_project(db, *id, *version);
      // A refused delete (a stale version) leaves the project and its card's words.
      if (deleted) drafts.forget(*id);
      return answer(std::move(deleted));
    });
  });

  table.add("work_task_create", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto input = read_task_input(args, "input");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::Work, [&](sql::Connection& db, const ClockReading& now) {
      return answer(create_task(db, now, *input), task_to_json);
    });
  });

  table.add("work_task_update", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto version = args.i64("version");
    auto input = read_task_input(args, "input");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::Work, [&](sql::Connection& db, const ClockReading& now) {
      return answer(update_task(db, now, *id, *version, *input), task_to_json);
    });
  });

  table.add("work_task_action", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto version = args.i64("version");
    auto action = read_action(args);
    if (!args.ok()) return refuse(args);
    return run(app, Announce::Work, [&](sql::Connection& db, const ClockReading& now) {
      return answer(apply_task_action(db, now, *id, *version, *action), task_to_json);
    });
  });

  // The command client drops undefined keys, so a left-out projectId is null.
  table.add("work_snapshot", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto project_id = args.opt_text("projectId");
    auto completed = args.boolean("completed");
    auto offset = args.u32("offset");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::No, [&](sql::Connection& db, const ClockReading&) {
      return answer(read_work_snapshot(db, project_id, *completed, *offset), work_snapshot_to_json);
    });
  });

  table.add("daily_save", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto input = read_plan_input(args, "input");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::Work, [&](sql::Connection& db, const ClockReading& now) {
      return answer(save_daily_plan(db, now, *input), plan_to_json);
    });
  });

  table.add("daily_snapshot", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto today_offset = args.u32("todayOffset");
    auto pending_offset = args.u32("pendingOffset");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::No, [&](sql::Connection& db, const ClockReading& now) {
      return answer(read_daily_snapshot(db, now, *today_offset, *pending_offset), daily_snapshot_to_json);
    });
  });

  table.add("day_summary", [](AppState& app, Args&, const std::string&) -> CommandReply {
    return run(app, Announce::No, [&](sql::Connection& db, const ClockReading& now) {
      return answer(day_summary_counts(db, now), day_summary_to_json);
    });
  });

  table.add("report", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto days = args.u32("days");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::No, [&](sql::Connection& db, const ClockReading& now) {
      return answer(build_report(db, now, *days), report_to_json);
    });
  });

  // Counting what the pet page understood is no change any page shows.
  table.add("counter_bump", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto name = args.text("name");
    if (!args.ok()) return refuse(args);
    return run(app, Announce::No, [&](sql::Connection& db, const ClockReading& now) {
      return answer(bump_counter(db, now, *name));
    });
  });
}

}  // namespace nilora
