/*
 * Connects the reminder commands to the operations in actions and store. Each handler reads its
 * arguments, refuses the call if any was bad, and passes a body to run(), which supplies the
 * locked connection and the clock reading. The answer() overloads turn an operation's outcome into
 * JSON, and run() makes the reply from it. Handlers that change what pages show pass true for
 * announces; the reads and the dismissal pass false.
 */
#include "reminders/commands.h"

#include "lib/events.h"
#include "storage/app_state.h"
#include "reminders/actions.h"
#include "reminders/store.h"

namespace nilora {
namespace {

// Locks the connection, reads the clock once and runs the body. Only after the
// lock is released, and only on success, does a change wake the scheduler and
// tell the pages.
template <class Body>
CommandReply run(AppState& app, bool announces, Body&& body) {
  // The lambda exists for its scope: `held` is destroyed when it returns, so the lock is gone
  // before the scheduler is woken and the pages, which may ask for data again, are told.
  Result<nlohmann::ordered_json> out = [&]() -> Result<nlohmann::ordered_json> {
    auto held = app.db.file.lock_and_check();
    if (!held) return fail(held.error());
    // Read after the lock is obtained, so time spent waiting for it does not make the reading
    // stale.
    const ClockReading now = app.now();
    return body(**held, now);
  }();
  if (out && announces) {
    app.wake_scheduler();
    emit_changed(app, "reminders");
  }
  return to_reply(std::move(out));
}

Result<nlohmann::ordered_json> answer(Result<Reminder> r) {
  if (!r) return fail(r.error());
  return reminder_to_json(*r);
}

// An operation with nothing to return answers JSON null on success.
Result<nlohmann::ordered_json> answer(Status s) {
  if (!s) return fail(s.error());
  return nlohmann::ordered_json(nullptr);
}

// An absent or null `repeat` is no rule.
std::optional<RepeatRule> read_repeat(Args& args) {
  auto value = args.opt_json("repeat");
  if (!value) return std::nullopt;
  auto rule = repeat_rule_from_value(*value);
  // A bad rule also returns nullopt, the same as no rule. Only the failure noted in args tells
  // them apart, so callers must check args.ok() before using the result.
  if (!rule) {
    args.fail("repeat", rule.error());
    return std::nullopt;
  }
  return *rule;
}

std::optional<std::vector<ReminderInput>> read_items(Args& args) {
  auto value = args.json("items");
  if (!value) return std::nullopt;
  if (!value->is_array()) {
    // The JSON library calls an object "object"; it is renamed to "map" to match the wording of
    // reminder_input_from_json.
    args.fail("items", std::string("invalid type: ") + (value->is_object() ? "map" : value->type_name()) +
                           ", expected a sequence");
    return std::nullopt;
  }
  std::vector<ReminderInput> items;
  items.reserve(value->size());
  for (const auto& item : *value) {
    auto in = reminder_input_from_json(item);
    // The first malformed item fails the whole argument, so no part of the batch reaches the
    // database.
    if (!in) {
      args.fail("items", in.error());
      return std::nullopt;
    }
    items.push_back(std::move(*in));
  }
  return items;
}

}  // namespace

void register_reminder_commands(CommandTable& table) {
  table.add("reminder_create", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto text = args.text("text");
    auto due = args.local_datetime("due");
    auto repeat = read_repeat(args);
    // Optional, as in a batch item: left out or null means no waiting for a call.
    auto after_call = args.opt_boolean("afterCall");
    // Arguments are all read before this one check. The optionals may be dereferenced only after
    // it, since a missing or bad argument leaves them empty.
    if (!args.ok()) return refuse(args);
    ReminderInput in{*text, *due, repeat, after_call.value_or(false)};
    // Capturing by reference works because run() calls the body before it returns.
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) {
      return answer(create_reminder(db, now, in));
    });
  });

  table.add("reminders_create_batch", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto items = read_items(args);
    if (!args.ok()) return refuse(args);
    // The return type is spelled out because the error and the JSON are different types, which a
    // lambda cannot deduce together.
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) -> Result<nlohmann::ordered_json> {
      auto made = create_reminders_batch(db, now, *items);
      if (!made) return fail(made.error());
      return reminders_to_json(*made);
    });
  });

  table.add("reminder_update", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto text = args.text("text");
    auto due = args.local_datetime("due");
    // An update replaces the whole reminder: leaving out `repeat` removes a stored rule rather
    // than keeping it.
    auto repeat = read_repeat(args);
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) {
      return answer(update_reminder(db, now, *id, *text, *due, repeat));
    });
  });

  table.add("reminder_complete", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) {
      return answer(complete_reminder(db, now, *id));
    });
  });

  table.add("reminder_undo_complete", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) {
      return answer(undo_complete_reminder(db, now, *id));
    });
  });

  table.add("reminder_snooze", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    // Only the number's form is checked here; snooze_reminder enforces the range of 1 to 1440, so
    // 0 is refused there.
    auto minutes = args.u32("minutes");
    if (!args.ok()) return refuse(args);
    return run(app, true, [&](sql::Connection& db, const ClockReading& now) {
      return answer(snooze_reminder(db, now, *id, *minutes));
    });
  });

  // Letting a reminder pass changes no timing and nothing a page shows.
  table.add("reminder_dismiss", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    return run(app, false, [&](sql::Connection& db, const ClockReading& now) {
      return answer(dismiss_reminder(db, now, *id));
    });
  });

  table.add("reminder_delete", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    if (!args.ok()) return refuse(args);
    // Deleting needs no time, but run() passes the clock reading to every body, so the parameter
    // stays unnamed.
    return run(app, true, [&](sql::Connection& db, const ClockReading&) {
      return answer(delete_one_reminder(db, *id));
    });
  });

  table.add("reminders_delete_batch", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto ids = args.texts("ids");
    if (!args.ok()) return refuse(args);
    // An empty or oversized list is refused by the operation itself, and a refusal announces
    // nothing.
    return run(app, true, [&](sql::Connection& db, const ClockReading&) {
      return answer(delete_reminders_batch(db, *ids));
    });
  });

  table.add("reminders_clear_list", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto ids = args.texts("ids");
    if (!args.ok()) return refuse(args);
    // Announced on any success, even when no id matched a row.
    return run(app, true, [&](sql::Connection& db, const ClockReading&) {
      return answer(clear_reminders_from_list(db, *ids));
    });
  });

  table.add("reminders_today", [](AppState& app, Args&, const std::string&) -> CommandReply {
    // A read: it neither wakes the scheduler nor emits a change, which could make pages that
    // reload on "reminders" ask again without end.
    return run(app, false, [&](sql::Connection& db, const ClockReading& now) -> Result<nlohmann::ordered_json> {
      auto today = build_reminders_today(db, now);
      if (!today) return fail(today.error());
      return reminders_today_to_json(*today);
    });
  });

  table.add("reminders_active", [](AppState& app, Args&, const std::string&) -> CommandReply {
    return run(app, false, [&](sql::Connection& db, const ClockReading&) -> Result<nlohmann::ordered_json> {
      auto list = select_active_reminders(db);
      if (!list) return fail(list.error());
      return reminders_to_json(*list);
    });
  });
}

}  // namespace nilora
