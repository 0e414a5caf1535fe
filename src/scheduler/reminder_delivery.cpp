/*
 * Delivers or holds due reminders, and follows a call from its start to the check-in after it.
 * run_reminder_phase merges due reminders with the held list in SchedulerState, re-arms them, and
 * either keeps holding or answers with one message. run_call_step confirms the end of a call,
 * stamps the reminders that waited for it with the current minute, and may set after_call_due_at,
 * which run_after_call_step later uses or drops. The pass runs the call step before the reminder
 * phase, so that the new times are in place when due reminders are selected.
 */
#include "scheduler/reminder_delivery.h"

#include <algorithm>

#include "reminders/held_store.h"
#include "reminders/store.h"

namespace nilora {
namespace {

constexpr int64_t kCallEndConfirmMs = 2 * 60000;
constexpr int64_t kLongCallMs = 45 * 60000;
constexpr int64_t kOffersApartMs = 90 * 60000;
constexpr int64_t kOfferLifetimeMs = 10 * 60000;

std::optional<std::string> minute_text(const std::optional<LocalDateTime>& t) {
  if (!t) return std::nullopt;
  return format_local_minute(*t);
}

// The held reminders as they stand now; ids that no longer load or are no
// longer active are dropped without a word.
std::vector<Reminder> load_active_reminders(sql::Connection& db, const std::vector<std::string>& ids) {
  std::vector<Reminder> out;
  for (const auto& id : ids) {
    auto r = load_reminder(db, id);
    if (r && r->status == "active") out.push_back(std::move(*r));
  }
  return out;
}

}  // namespace

// The margin is strict: for a reminder at minute 600, minute 602 is not late yet and 603 is.
bool any_reminder_late(const std::vector<Reminder>& reminders, const LocalDateTime& now) {
  return std::any_of(reminders.begin(), reminders.end(), [&](const Reminder& r) {
    auto t = reminder_effective_time(r);
    return t && local_minutes(*t) + 2 < local_minutes(now);
  });
}

// Empty when no reminder has an effective time; on a tie the first one found stays.
std::optional<LocalDateTime> earliest_due(const std::vector<Reminder>& reminders) {
  std::optional<LocalDateTime> best;
  for (const auto& r : reminders) {
    auto t = reminder_effective_time(r);
    if (t && (!best || before(*t, *best))) best = t;
  }
  return best;
}

void prune_held_reminders(std::vector<std::string>& held_ids, const std::set<std::string>& cleared) {
  std::erase_if(held_ids, [&](const std::string& id) { return cleared.contains(id); });
}

Result<std::optional<LocalDateTime>> next_reminder_time(sql::Connection& db) {
  // The inner queries take the smallest due time and the smallest snooze time, and the outer min
  // picks the earlier, skipping NULL. The times are compared as stored, so both columns need the
  // same sortable format.
  auto st = db.prepare(
      "SELECT min(t) FROM (SELECT min(next_due_local) AS t FROM reminders WHERE deleted_at IS NULL AND "
      "status = 'active' AND next_due_local IS NOT NULL UNION ALL SELECT min(snoozed_until_local) FROM reminders "
      "WHERE deleted_at IS NULL AND status = 'active' AND snoozed_until_local IS NOT NULL)");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return std::optional<LocalDateTime>{};
  // An aggregate without GROUP BY gives a row even when nothing matches, so having no reminder
  // shows up here as a NULL.
  auto text = st->opt_text(0);
  if (!text) return std::optional<LocalDateTime>{};
  return parse_local_datetime(*text);
}

Result<std::optional<RemindersMessage>> run_reminder_phase(sql::Connection& db, SchedulerState& state,
                                                           const ClockReading& now, const ReminderContext& ctx) {
  using Answer = std::optional<RemindersMessage>;
  const bool meeting = ctx.in_call || ctx.quiet_time || state.dnd || ctx.busy;
  const bool hold = meeting || state.focus.has_value() || ctx.not_present;
  // Narrower than hold: state.dnd and a running focus session hold reminders back but do not set
  // blocked.
  state.blocked = ctx.not_present || ctx.busy || ctx.quiet_time || ctx.in_call;

  // Reminders held when the program last ended join the list, read once after
  // a start (or after the memory was forgotten); from then on the row changes
  // only through this phase, so the memory knows what it holds.
  if (!state.stored_held_ids) {
    auto stored = load_stored_held_ids(db);
    if (!stored) return fail(stored.error());
    for (const auto& id : *stored) {
      if (std::find(state.held_ids.begin(), state.held_ids.end(), id) == state.held_ids.end())
        state.held_ids.push_back(id);
    }
    state.stored_held_ids = std::move(*stored);
  }
  const std::string stamp = format_utc_iso(now.utc_ms);
  // Writes the row only when the list differs from what it holds. The memory
  // follows once the write is in: for the re-arming transaction, after commit.
  auto keep_stored = [&](const std::vector<std::string>& ids) -> Status {
    if (ids == *state.stored_held_ids) return {};
    return store_held_ids(db, ids, stamp);
  };

  if (!state.held_ids.empty()) {
    auto cleared = cleared_reminder_ids(db);
    if (!cleared) return fail(cleared.error());
    prune_held_reminders(state.held_ids, *cleared);
  }

  const std::string now_text = format_local_minute(now.local);
  auto due = select_reminders_where(db, kDueCondition, now_text);
  if (!due) return fail(due.error());
  if (due->empty() && (hold || state.held_ids.empty())) {
    // Nothing to deliver, but pruning may have shortened the list: if the row holds a and b and b
    // was cleared, it must now hold only a.
    if (auto k = keep_stored(state.held_ids); !k) return fail(k.error());
    state.stored_held_ids = state.held_ids;
    return Answer{};
  }

  // Judged on the times as selected, before the re-arming below moves them on.
  const bool late = any_reminder_late(*due, now.local);

  // Built as a copy, so that an error further down leaves state.held_ids without the newly due
  // ids.
  std::vector<std::string> next_held = state.held_ids;
  for (const auto& r : *due) {
    if (std::find(next_held.begin(), next_held.end(), r.id) == next_held.end()) next_held.push_back(r.id);
  }
  // What stays stored once this pass is through: the held list, or nothing
  // when it is released now.
  const std::vector<std::string> stays_held = hold ? next_held : std::vector<std::string>{};

  // Every due reminder is re-armed with its history row in one transaction,
  // and only then joins the held list: a failure part-way leaves them all due
  // for the next pass instead of re-armed but never shown. The stored held
  // list changes in the same transaction, so a re-armed reminder is never
  // left neither due nor held.
  if (!due->empty()) {
    auto tx = sql::Transaction::begin(db, "BEGIN IMMEDIATE");
    if (!tx) return fail(tx.error());
    // A window handed in by the caller takes precedence over reading the hours from the database.
    const BreakHoursSource hours =
        ctx.hours ? BreakHoursSource([h = *ctx.hours]() -> Result<BreakHours> { return h; }) : break_hours_from(db);
    auto update = db.prepare(
        "UPDATE reminders SET next_due_local = ?2, snoozed_until_local = ?3, after_call = 0, list_cleared = 0, "
        "updated_at = ?4 WHERE id = ?1");
    if (!update) return fail(update.error());
    for (const auto& r : *due) {
      auto rearmed = rearm_after_delivery(hours, r, now.local);
      if (!rearmed) return fail(rearmed.error());
      if (auto b = update->bind_all(r.id, minute_text(rearmed->next_due), minute_text(rearmed->snoozed_until), stamp);
          !b)
        return fail(b.error());
      if (auto w = update->run(); !w) return fail(w.error());
      if (auto w = update->reset(); !w) return fail(w.error());
      if (auto e = insert_reminder_event(db, now.utc_ms, r.id, "delivered"); !e) return fail(e.error());
    }
    if (auto k = keep_stored(stays_held); !k) return fail(k.error());
    if (auto c = tx->commit(); !c) return fail(c.error());
  } else if (auto k = keep_stored(stays_held); !k) {
    // This branch means that nothing is due and held reminders are being released, so the list
    // being written is the empty one.
    return fail(k.error());
  }
  state.stored_held_ids = stays_held;

  const size_t held_before = state.held_ids.size();
  state.held_ids = std::move(next_held);
  if (hold) return Answer{};

  // The list is emptied even if none of its reminders loads as active; in that case there is no
  // message and nothing is left to retry.
  std::vector<std::string> ids = std::exchange(state.held_ids, {});
  std::vector<Reminder> items = load_active_reminders(db, ids);
  if (items.empty()) return Answer{};
  RemindersMessage message;
  // Counts only what was held before this pass's due reminders joined. One held reminder with two
  // late ones gives AfterBusy; the two late ones alone give CatchUp.
  message.reason = held_before > 0 ? ReminderReason::AfterBusy : late ? ReminderReason::CatchUp : ReminderReason::Due;
  for (const auto& r : items) message.items.push_back(reminder_to_json(r));
  state.welcome_until.reset();
  return Answer{std::move(message)};
}

// Makes the waiting reminders due at the current minute and clears their flag, so a repeated call
// does not move them again. Snoozed ones keep their flag and times.
Result<int64_t> release_after_call_reminders(sql::Connection& db, const ClockReading& now) {
  return db.execute(
      "UPDATE reminders SET due_local = ?1, next_due_local = ?1, after_call = 0, updated_at = ?2 "
      "WHERE deleted_at IS NULL AND status = 'active' AND after_call = 1 AND next_due_local IS NOT NULL AND "
      "snoozed_until_local IS NULL",
      format_local_minute(now.local), format_utc_iso(now.utc_ms));
}

// Tracks a call through in_call_since and end_of_call_seen_at. Absence is checked first and wins
// over in_call. The release comes before the marks are cleared, so a failed write is tried again
// on the next pass.
Status run_call_step(sql::Connection& db, SchedulerState& state, const ClockReading& now, const CallContext& ctx) {
  const int64_t t = now.utc_ms;
  if (ctx.absent) {
    // An absence ends an open call at once, without the two-minute wait and without a check-in.
    if (state.in_call_since) {
      if (auto r = release_after_call_reminders(db, now); !r) return fail(r.error());
    }
    state.in_call_since.reset();
    state.end_of_call_seen_at.reset();
    state.after_call_due_at.reset();
    return {};
  }
  if (ctx.in_call) {
    if (!state.in_call_since) state.in_call_since = t;
    // Forgetting the end mark while keeping in_call_since makes a gap that was not yet confirmed
    // part of the same call.
    state.end_of_call_seen_at.reset();
    state.after_call_due_at.reset();
    return {};
  }
  // An unknown reading changes no mark, but an end already seen keeps its time, so the wait goes
  // on counting.
  if (ctx.unknown || !state.in_call_since) return {};
  if (!state.end_of_call_seen_at) state.end_of_call_seen_at = t;
  if (t - *state.end_of_call_seen_at < kCallEndConfirmMs) return {};

  // Measured to the moment the end was first seen, not confirmed: a call from minute 0 to 44,
  // confirmed at 46, counts as 44 and is too short for a check-in.
  const int64_t length = *state.end_of_call_seen_at - *state.in_call_since;
  if (auto r = release_after_call_reminders(db, now); !r) return fail(r.error());
  state.in_call_since.reset();
  state.end_of_call_seen_at.reset();
  const bool spaced = !state.last_after_call_at || t - *state.last_after_call_at >= kOffersApartMs;
  if (length >= kLongCallMs && spaced && ctx.after_calls) state.after_call_due_at = t;
  return {};
}

// An empty result makes run_after_call_step drop the check-in.
std::vector<NudgeKind> after_call_kinds(const std::array<bool, kNudgeKindCount>& enabled) {
  std::vector<NudgeKind> kinds;
  for (NudgeKind k : {NudgeKind::Move, NudgeKind::Stretch}) {
    if (enabled[kind_index(k)]) kinds.push_back(k);
  }
  return kinds;
}

// A due check-in is dropped, kept waiting or shown. Only showing it starts the 90 minutes before
// run_call_step may set another.
Result<std::optional<AfterCallMessage>> run_after_call_step(SchedulerState& state, const ClockReading& now,
                                                            const AfterCallContext& ctx) {
  using Answer = std::optional<AfterCallMessage>;
  if (!state.after_call_due_at) return Answer{};
  const int64_t t = now.utc_ms;
  // These cases drop the check-in for good. At exactly ten minutes it is still alive.
  if (ctx.focus_running || ctx.paused || ctx.kinds.empty() || t - *state.after_call_due_at > kOfferLifetimeMs) {
    state.after_call_due_at.reset();
    return Answer{};
  }
  // Stays due here, so later passes try again until its lifetime is over.
  if (!ctx.can_deliver || (state.last_prompt_at && t - *state.last_prompt_at < ctx.spacing_ms)) return Answer{};
  if (ctx.record_shown) {
    // Recorded before any state changes, so a failed write leaves the check-in due.
    if (auto r = ctx.record_shown(ctx.kinds); !r) return fail(r.error());
  }
  state.after_call_due_at.reset();
  state.last_after_call_at = t;
  // The kinds shown start counting from zero and leave the pending list, so that nudge_phase does
  // not bring them up again right away.
  for (NudgeKind k : ctx.kinds) state.active_secs[kind_index(k)] = 0;
  std::erase_if(state.pending_kinds, [&](NudgeKind k) {
    return std::find(ctx.kinds.begin(), ctx.kinds.end(), k) != ctx.kinds.end();
  });
  if (state.pending_kinds.empty()) state.pending_since.reset();
  // Starts the spacing for the prompts that follow.
  state.last_prompt_at = t;
  return Answer{AfterCallMessage{ctx.kinds}};
}

}  // namespace nilora
