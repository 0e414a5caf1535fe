/*
 * Turns one clock reading and one look at the user's context into messages, a pet state and a
 * sleep time. locked_part fills a PassFrame step by step, and later phases depend on what earlier
 * ones left there: absence before calls, gates before delivery, resting before nudges. A failing
 * phase ends the pass and nothing queued is sent, although changes already made to the scheduler's
 * memory stay. On success an Outcome carries the results out of the locks, and scheduler_tick acts
 * on it.
 */
#include "scheduler/pass.h"

#include <algorithm>

#include "lib/events.h"
#include "scheduler/reminder_delivery.h"
#include "scheduler/jobs.h"
#include "scheduler/phases.h"
#include "scheduler/runtime.h"
#include "scheduler/windows.h"
#include "storage/profile_row.h"
#include "storage/settings/store.h"

namespace nilora {

bool PassFrame::queued(std::string_view type) const {
  return std::any_of(outgoing.begin(), outgoing.end(),
                     [&](const PetMessage& m) { return pet_message_type(m) == type; });
}

void PassFrame::queue_prompt(PetMessage message) {
  st.last_prompt_at = now.utc_ms;
  outgoing.push_back(std::move(message));
}

namespace {

// A stored day that equals ?1 or sorts after it leaves the row untouched, so the number of changed
// rows tells whether this day was newly counted.
constexpr std::string_view kDayCountSql =
    "UPDATE pet_progress SET days_together = days_together + 1, last_seen_local = ?1, updated_at = ?2\n"
    "         WHERE deleted_at IS NULL AND (last_seen_local IS NULL OR last_seen_local < ?1)";

// A new local day: the days-together count goes up at most once per day, also
// across restarts, and may bring a milestone and a greeting.
Status day_change(PassFrame& f) {
  if (f.st.current_day == f.today) return {};
  if (auto r = ensure_profile_row(f.conn, f.now); !r) return r;
  auto changed = f.conn.execute(kDayCountSql, f.today, format_utc_iso(f.now.utc_ms));
  if (!changed) return fail(changed.error());
  // Noted only once the count is stored, so that a failed pass leaves the new
  // day to the next one; the count's own condition keeps it to once a day.
  f.st.current_day = f.today;
  // The row already carried this day, for instance after a restart, so neither milestone nor
  // greeting is prepared again.
  if (*changed == 0) return {};
  auto profile = load_scheduler_profile(f.conn);
  if (!profile) return fail(profile.error());
  const int64_t days = profile->days_together;
  if (is_milestone_day(days)) f.st.milestone = static_cast<uint32_t>(days);
  // Greetings begin with the second day together. The flag is true on the first pass since the
  // program started, when no earlier tick is known.
  if (days >= 2)
    f.st.day_start = DayStart{f.today, !f.previous_tick.has_value()};
  else
    f.st.day_start.reset();
  return {};
}

// Absence and return, with the resets an absence brings.
Status absence_and_return(PassFrame& f) {
  const UserContext& u = f.context.user;
  f.away = u.not_present || (u.idle_secs >= kAwayIdleSecs && !f.context.in_call);
  SchedulerState& st = f.st;
  if (f.long_gap) {
    // The absence is dated from the last pass before the gap: passes at 10:00 and 10:20 give
    // away_since 10:00 and, if the user is there now, 20 minutes away.
    if (!st.away_since) st.away_since = f.previous_tick;
  } else if (f.away) {
    // Idle time already passed belongs to the absence, so at 300 idle seconds it starts five
    // minutes ago.
    if (!st.away_since) st.away_since = f.now.utc_ms - static_cast<int64_t>(u.idle_secs) * 1000;
  }
  if (f.long_gap || f.away) {
    // Time away serves as the break itself, so these counters restart. Water is left out here and
    // below: its count and its waiting nudge survive an absence.
    for (NudgeKind k : {NudgeKind::Move, NudgeKind::Eyes, NudgeKind::Stretch, NudgeKind::Break})
      st.active_secs[kind_index(k)] = 0;
    st.break_shown = false;
    std::erase_if(st.pending_kinds, [](NudgeKind k) { return k != NudgeKind::Water; });
    if (st.pending_kinds.empty()) st.pending_since.reset();
    st.welcome_until.reset();
    // The call this absence ends is released by the calls phase, which sees
    // the same long gap or absence.
  }
  if (!f.away) {
    // Taking the value out handles each return once. A four-minute gap clears away_since too, but
    // stays under kWelcomeReturnMs and brings no welcome.
    if (auto since = std::exchange(st.away_since, std::nullopt)) {
      const int64_t back = f.now.utc_ms - *since;
      f.back_ms = back;
      f.returned = back >= kWelcomeReturnMs;
      if (back >= kGreetAfterAbsenceMs && st.day_start) st.day_start->greet_now = true;
    }
    // A long gap is not work time, so only the shorter gaps between passes are counted as active.
    if (!f.long_gap) {
      if (auto r = count_active_seconds_phase(f, f.gap_ms / 1000); !r) return r;
    }
  }
  return {};
}

// The work day's end and the break hours: while resting nothing counts
// towards a break and nothing waits to be offered.
void rest_outside_active_hours(PassFrame& f) {
  SchedulerState& st = f.st;
  if (st.wrapped_until && local_minutes(f.now.local) >= local_minutes(*st.wrapped_until)) st.wrapped_until.reset();
  f.resting = !within_break_hours(f.prefs.active_from, f.prefs.active_until, f.now.local) ||
              st.wrapped_until.has_value();
  if (!f.resting) return;
  st.active_secs.fill(0);
  st.break_shown = false;
  st.pending_kinds.clear();
  st.pending_since.reset();
  st.after_call_due_at.reset();
}

bool robot_is_quiet(PassFrame& f) {
  auto profile = load_scheduler_profile(f.conn);
  return profile && profile->chattiness == "quiet";
}

void welcome_back(PassFrame& f) {
  SchedulerState& st = f.st;
  const bool greeting_now = st.day_start && st.day_start->greet_now;
  // A return opens a two-minute window in which the welcome may be shown once the user pauses and
  // the spacing allows; a greeting due now takes its place.
  if (!greeting_now && !f.queued("dayStart") && f.nothing_sent && f.returned && !f.paused) {
    st.welcome_until = f.now.utc_ms + kWelcomeWindowMs;
    // A break of 45 minutes 30 seconds is reported as 45; after three hours the welcome carries no
    // minutes.
    if (*f.back_ms <= kWelcomeBreakLimitMs && any_body_break_enabled(f.settings))
      st.welcome_break_minutes = static_cast<uint32_t>(*f.back_ms / 60'000);
    else
      st.welcome_break_minutes.reset();
  }
  if (!st.welcome_until) return;
  if (f.now.utc_ms > *st.welcome_until || f.paused) {
    st.welcome_until.reset();
    st.welcome_break_minutes.reset();
    return;
  }
  if (!f.can_deliver || !f.spacing_ok()) return;
  // Used up before the quiet check, so a quiet robot drops the welcome instead of trying it on
  // each pass.
  st.welcome_until.reset();
  const auto minutes = std::exchange(st.welcome_break_minutes, std::nullopt);
  if (robot_is_quiet(f)) return;
  f.queue_prompt(WelcomeBackMessage{minutes});
}

void milestone(PassFrame& f) {
  SchedulerState& st = f.st;
  if (!st.milestone || !f.can_deliver || f.paused || !f.spacing_ok()) return;
  const uint32_t days = *std::exchange(st.milestone, std::nullopt);
  if (robot_is_quiet(f)) return;
  f.queue_prompt(MilestoneMessage{days});
}

void retry_hint(PassFrame& f) {
  SchedulerState& st = f.st;
  // A finished focus session waits even while nudges are paused; everything else waits only when
  // they are not.
  const bool waiting =
      st.focus_done.has_value() ||
      (!f.paused && (!st.pending_kinds.empty() || st.welcome_until || st.milestone || st.after_call_due_at ||
                     f.day_start_waiting || f.day_end_waiting));
  const RetryHint hint = compute_retry({.message_waiting = waiting,
                                        .focus_done_waiting = st.focus_done.has_value(),
                                        .hold_prompts = f.gates.hold_prompts,
                                        .away = f.away,
                                        .last_prompt_at = st.last_prompt_at,
                                        .spacing = f.spacing,
                                        .now_ms = f.now.utc_ms,
                                        .waiting_since = st.waiting_since});
  st.retry_secs = hint.retry_secs;
  st.waiting_since = hint.waiting_since;
}

PetState build_pet_state(const PassFrame& f) {
  const SchedulerState& st = f.st;
  PetState s;
  s.meeting = f.gates.meeting;
  s.dnd = st.dnd;
  if (st.focus) s.focus = FocusShown{st.focus->ends_at_ms, st.focus->planned_minutes};
  s.held = static_cast<uint32_t>(std::min<size_t>(st.held_ids.size(), UINT32_MAX));
  s.resting = f.resting;
  s.low_motion = f.context.user.remote_session || f.context.user.battery_saver;
  s.away = f.away;
  if (f.paused) s.nudges_paused_until_ms = st.paused_until;
  return s;
}

// A pass that fails sends nothing, yet the reminders it handed out are
// already re-armed in the database: unless the pass completes they go back to
// the front of the held list, so that the next pass shows them.
class ReholdUnlessDone {
 public:
  explicit ReholdUnlessDone(PassFrame& f) : f_(f) {}
  ReholdUnlessDone(const ReholdUnlessDone&) = delete;
  ReholdUnlessDone& operator=(const ReholdUnlessDone&) = delete;
  ~ReholdUnlessDone() {
    if (done_ || f_.handed_out.empty()) return;
    std::vector<std::string>& held = f_.st.held_ids;
    // Ids already held are removed first so that none stands twice: held a, b with b, c handed out
    // becomes b, c, a.
    std::erase_if(held, [&](const std::string& id) {
      return std::find(f_.handed_out.begin(), f_.handed_out.end(), id) != f_.handed_out.end();
    });
    held.insert(held.begin(), f_.handed_out.begin(), f_.handed_out.end());
  }
  void done() { done_ = true; }

 private:
  PassFrame& f_;
  bool done_ = false;
};

// What the pass hands over once its locks are released.
struct Outcome {
  int64_t sleep = 60;
  std::vector<PetMessage> outgoing;
  std::optional<PetState> changed_state;
  bool busy = false;
  bool away = false;
  std::string today;
};

Result<Outcome> locked_part(CoreState& app, const ClockReading& now, const PassContext& context) {
  auto db = app.db.file.lock_and_check();
  if (!db) return fail(db.error());
  auto held = app.scheduler.state.lock();
  if (!held) return fail(held.error());

  PassFrame f(app, **db, **held, now, context);
  SchedulerState& st = f.st;
  // Declared after the locks and the frame, so its destructor runs first, while the held list is
  // still guarded and the frame still exists.
  ReholdUnlessDone rehold(f);

  if (auto r = restore_focus_phase(f); !r) return fail(r.error());

  f.previous_tick = st.last_tick_at;
  // A clock set back gives a gap of 0 rather than a negative one. The old tick must be read before
  // last_tick_at is overwritten below.
  f.gap_ms = st.last_tick_at ? std::max<int64_t>(0, now.utc_ms - *st.last_tick_at) : 0;
  f.long_gap = f.gap_ms > kLongGapMs;
  st.last_tick_at = now.utc_ms;

  auto prefs = load_settings(f.conn);
  if (!prefs) return fail(prefs.error());
  f.prefs = std::move(*prefs);
  auto settings = load_nudge_settings(f.conn);
  if (!settings) return fail(settings.error());
  f.settings = std::move(*settings);
  st.min_interval_ms = min_enabled_interval_ms(f.settings);
  f.spacing = spacing_ms(st.min_interval_ms);

  if (auto r = day_change(f); !r) return fail(r.error());
  if (auto r = absence_and_return(f); !r) return fail(r.error());
  if (auto r = calls_phase(f); !r) return fail(r.error());
  if (auto r = focus_expiry_phase(f); !r) return fail(r.error());

  const UserContext& u = f.context.user;
  f.gates = compute_gates({.in_call = f.context.in_call,
                           .quiet_time = u.quiet_time,
                           .dnd = st.dnd,
                           .busy = u.busy,
                           .not_present = u.not_present,
                           .unknown = u.unknown,
                           .focus_running = f.focus_running()});
  st.blocked = f.gates.blocked;

  if (auto r = deliver_reminders_phase(f); !r) return fail(r.error());

  f.paused = st.paused_until && now.utc_ms < *st.paused_until;
  // A reminders message takes the pass for itself: it ends an open welcome window and keeps
  // can_deliver false.
  f.nothing_sent = !f.queued("reminders");
  if (!f.nothing_sent) st.welcome_until.reset();
  f.deliverable = !f.gates.hold_prompts && idle_allows_prompt(u.idle_secs);

  if (auto r = focus_done_phase(f); !r) return fail(r.error());
  // Runs before the after-call and nudge phases, so that outside break hours what was waiting is
  // dropped before they look.
  rest_outside_active_hours(f);
  f.can_deliver = f.nothing_sent && f.deliverable;
  if (auto r = day_start_phase(f); !r) return fail(r.error());
  if (auto r = after_call_phase(f); !r) return fail(r.error());
  if (auto r = nudge_phase(f); !r) return fail(r.error());
  // Order is priority: a queued welcome sets last_prompt_at to now, so with a spacing above 0 the
  // milestone waits for a later pass.
  welcome_back(f);
  milestone(f);
  if (auto r = day_end_phase(f); !r) return fail(r.error());

  retry_hint(f);
  Outcome out;
  const PetState fresh = build_pet_state(f);
  if (pet_state_changed(fresh, st.pet_snapshot)) out.changed_state = fresh;
  st.pet_snapshot = fresh;

  // Asked after delivery, so that reminders re-armed in this pass count with their new times.
  auto due = next_reminder_time(f.conn);
  if (!due) return fail(due.error());

  SleepInput sleep_in;
  sleep_in.earliest_due = *due;
  if (st.focus) sleep_in.focus_ends_at_ms = st.focus->ends_at_ms;
  sleep_in.retry_secs = st.retry_secs;
  sleep_in.blocked_with_held = st.blocked && !st.held_ids.empty();
  out.sleep = compute_sleep(now, sleep_in);
  out.outgoing = std::move(f.outgoing);
  out.busy = u.busy;
  out.away = f.away;
  out.today = f.today;
  // No failing step follows; an earlier return leaves the guard armed and puts handed-out
  // reminders back.
  rehold.done();
  return out;
}

}  // namespace

Result<int64_t> scheduler_tick(CoreState& app) {
  const ClockReading now = app.now();
  PassContext context;
  if (app.platform.context) {
    context = read_pass_context(*app.platform.context);
  } else {
    // Without a context source the user counts as unknown, which holds back prompts but does not
    // by itself hold reminders.
    context.user.unknown = true;
  }

  auto outcome = locked_part(app, now, context);  // both locks are released on return
  if (!outcome) return fail(outcome.error());
  Outcome& out = *outcome;
  // Asked after the locks: the probe may talk to the desktop.
  if (out.away && app.platform.context) app.platform.context->watch_for_return();

  for (const PetMessage& m : out.outgoing) emit_pet_message(app, m);
  if (std::any_of(out.outgoing.begin(), out.outgoing.end(), message_counts_as_activity)) emit_changed(app, "activity");
  if (out.changed_state) {
    const PetState& s = *out.changed_state;
    if (s.focus || s.meeting || s.dnd || s.away) silence_voice_clip(app);
    emit_pet_state(app, s);
  }

  hide_stickies_for_full_screen(app, out.busy);
  const bool pet_hidden = hide_pet_for_full_screen(app, out.busy);
  pet_watchdog_phase(app);
  sound_housekeeping(app);
  run_daily_jobs(app, out.today);

  // A hidden pet caps the sleep at 15 seconds, so the end of a full-screen program is noticed
  // soon: 40 becomes 15, 10 stays 10.
  return pet_hidden ? std::min<int64_t>(out.sleep, 15) : out.sleep;
}

FullScreenFlags full_screen_flags(CoreState& app) {
  auto& rt = runtime_of(app);
  return {rt.stickies_hidden.load(), rt.pet_hidden.load()};
}

}  // namespace nilora
