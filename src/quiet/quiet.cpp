/*
 * Reads and changes quiet mode and the check-in pause through the lock function it is handed.
 * Changes are made inside the lock's body; waking the scheduler, updating the tray check and
 * telling the pages follow once the lock call has returned.
 */
#include "quiet/quiet.h"

#include "storage/app_state.h"

namespace nilora {

using Json = nlohmann::ordered_json;

Json quiet_state_json(const QuietParts& p, const ClockReading& now) {
  Json j;
  const auto& until = p.quiet.paused_until;
  // The end is exclusive: at exactly paused_until the pause already reads null.
  j["pausedUntilMs"] = until && now.utc_ms < *until ? Json(*until) : Json(nullptr);
  j["dnd"] = p.quiet.dnd;
  const auto& wrapped = p.wrapped_until;
  j["wrappedUntil"] = wrapped && local_minutes(now.local) < local_minutes(*wrapped)
                          ? Json(format_local_minute(*wrapped))
                          : Json(nullptr);
  return j;
}

Result<Json> quiet_snapshot(AppState& app, const QuietLock& lock) {
  Json out;
  // The references in p belong to the locked state, so the JSON is built inside the body and only
  // the finished value leaves it.
  auto r = lock([&](QuietParts p) -> Status {
    out = quiet_state_json(p, app.now());
    return {};
  });
  if (!r) return fail(r.error());
  return out;
}

void pause_nudges(AppState& app, const QuietLock& lock, uint32_t minutes) {
  (void)lock([&](QuietParts p) -> Status {
    const int64_t now_ms = app.now().utc_ms;
    if (minutes == 0)
      p.quiet.paused_until.reset();
    else
      p.quiet.paused_until = now_ms + static_cast<int64_t>(minutes) * 60'000;
    // Runs for minutes == 0 too, so ending a pause also drops what was waiting.
    p.pending_kinds.clear();
    p.pending_since.reset();
    p.welcome_until.reset();
    return {};
  });
  app.wake_scheduler();
  emit_changed(app, "quiet");
}

Status set_quiet_mode(AppState& app, const QuietHooks& hooks, bool on) {
  auto r = hooks.lock([&](QuietParts p) -> Status {
    p.quiet.dnd = on;
    if (on) hooks.stop_voice_clip();
    return {};
  });
  // Nothing changed on a poisoned lock: the tray item and the pages keep
  // showing what is true.
  if (!r) return r;
  app.platform.shell.shell_ui().set_quiet_mode_check(on);
  app.wake_scheduler();
  emit_changed(app, "quiet");
  return {};
}

void register_quiet_commands(CommandTable& table, QuietHooks hooks) {
  table.add("quiet_get", [hooks](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    return to_reply(quiet_snapshot(app, hooks.lock));
  });
  table.add("nudges_pause", [hooks](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto minutes = args.u32("minutes");
    if (!args.ok()) return refuse(args);
    // The day's limit is kept here alone; pause_nudges takes whatever it is given. 1440 itself
    // passes.
    if (*minutes > 1440) return std::unexpected(std::string("pause is at most a day"));
    pause_nudges(app, hooks.lock, *minutes);
    return to_reply(quiet_snapshot(app, hooks.lock));
  });
  table.add("dnd_set", [hooks](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto on = args.boolean("on");
    if (!args.ok()) return refuse(args);
    return to_reply(set_quiet_mode(app, hooks, *on));
  });
}

}  // namespace nilora
