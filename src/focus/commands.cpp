#include "focus/commands.h"

#include "focus/sessions.h"
#include "lib/events.h"
#include "storage/app_state.h"

namespace nilora {
namespace {

using Json = nlohmann::ordered_json;

// Both locks, connection first; the scheduler is woken and the pages told
// only after both are released and only on success.
template <class Body>
Result<Json> locked(AppState& app, const FocusLock& lock, Body&& body) {
  Result<Json> out = Json(nullptr);
  {
    auto held = app.db.file.lock_and_check();
    if (!held) return fail(held.error());
    const int64_t now_ms = app.now().utc_ms;
    auto r = lock([&](FocusParts parts) -> Status {
      auto value = body(parts, **held, now_ms);
      if (!value) return fail(value.error());
      out = std::move(*value);
      return {};
    });
    if (!r) return fail(r.error());
  }
  return out;
}

CommandReply start(AppState& app, const FocusLock& lock, uint32_t minutes, const std::optional<std::string>& task_id) {
  auto out = locked(app, lock, [&](FocusParts p, sql::Connection& db, int64_t now_ms) -> Result<Json> {
    auto s = track_new_focus(p.focus, p.breaks, db, now_ms, minutes, task_id);
    if (!s) return fail(s.error());
    return focus_session_to_json(*s);
  });
  if (out) {
    app.wake_scheduler();
    if (task_id) emit_changed(app, "work");
    emit_changed(app, "activity");
  }
  return to_reply(std::move(out));
}

}  // namespace

void register_focus_commands(CommandTable& table, FocusLock lock) {
  table.add("work_focus_start", [lock](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto id = args.text("id");
    auto minutes = args.u32("minutes");
    if (!args.ok()) return refuse(args);
    return start(app, lock, *minutes, *id);
  });
  table.add("focus_start", [lock](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto minutes = args.u32("minutes");
    if (!args.ok()) return refuse(args);
    return start(app, lock, *minutes, std::nullopt);
  });
  table.add("focus_stop", [lock](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    auto out = locked(app, lock, [](FocusParts p, sql::Connection& db, int64_t now_ms) -> Result<Json> {
      // Before the first pass the open session is not tracked yet: restoring
      // it first lets Stop stop it instead of leaving it to run on.
      if (auto r = restore_focus(p.focus, db, now_ms); !r) return fail(r.error());
      if (auto r = stop_focus(p.focus, db, now_ms); !r) return fail(r.error());
      return Json(nullptr);
    });
    if (out) {
      app.wake_scheduler();
      emit_changed(app, "activity");
    }
    return to_reply(std::move(out));
  });
}

}  // namespace nilora
