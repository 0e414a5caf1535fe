/*
 * Moves rows of `wellbeing_events` through their states, with the WHERE clauses as the guards. A
 * row is open while `choice` is null, and pending while its answer is "dismissed" or "skip" and
 * `pending_cleared_at` is null. An update that matches no row still succeeds, so repeating an
 * answer changes nothing; only `start_recovery_break` insists on a match. Sorting by `shown_at`
 * relies on the UTC text ordering as the times do.
 */
#include "breaks/events.h"

#include "clock/clock.h"

namespace nilora {

namespace {
// Built at the first use and kept for the life of the program, so the reference stays valid.
const AppError& unknown_choice() {
  static const AppError e = AppError::invalid("unknown choice");
  return e;
}
}  // namespace

Status record_nudge_shown(sql::Connection& db, int64_t now_ms, NudgeKind kind) {
  // `choice` is not set, which leaves the row open for `answer_newest_open`.
  auto r = db.execute("INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3)",
                      new_id(), nudge_kind_name(kind), format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return {};
}

Status record_check_in(sql::Connection& db, int64_t now_ms, const std::vector<NudgeKind>& kinds) {
  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail(tx.error());
  // These inserts use the same connection and so belong to the transaction; a failure returns
  // before the commit.
  for (NudgeKind k : kinds) {
    if (auto r = record_nudge_shown(db, now_ms, k); !r) return r;
  }
  return tx->commit();
}

Status answer_newest_open(sql::Connection& db, int64_t now_ms, NudgeKind kind, std::string_view choice) {
  // Without an open row the subquery yields NULL, `id = NULL` matches nothing, and the call
  // succeeds. Older open rows of the kind stay open. The choice is stored unchecked, so the caller
  // must have checked it.
  auto r = db.execute(
      "UPDATE wellbeing_events SET choice = ?2, updated_at = ?3 WHERE id = ("
      "SELECT id FROM wellbeing_events WHERE kind = ?1 AND choice IS NULL AND deleted_at IS NULL "
      "AND recovery_started_at IS NULL ORDER BY shown_at DESC LIMIT 1)",
      nudge_kind_name(kind), choice, format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return {};
}

Result<std::vector<MissedBreak>> list_missed(sql::Connection& db) {
  // Rows of one check-in share `shown_at`, so the id settles their order and the list stays stable
  // between calls.
  auto st = db.prepare(
      "SELECT id, kind, shown_at FROM wellbeing_events WHERE choice IN ('dismissed', 'skip') "
      "AND pending_cleared_at IS NULL AND deleted_at IS NULL ORDER BY shown_at DESC, id");
  if (!st) return fail(st.error());
  std::vector<MissedBreak> out;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    out.push_back({st->text(0), st->text(1), st->text(2)});
  }
  return out;
}

Status clear_missed(sql::Connection& db, int64_t now_ms, const std::vector<std::string>& ids) {
  const std::string at = format_utc_iso(now_ms);
  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail(tx.error());
  // The guard on `pending_cleared_at` keeps the first clearing time when an id is repeated or was
  // cleared before.
  auto st = db.prepare(
      "UPDATE wellbeing_events SET pending_cleared_at = ?2, updated_at = ?2 WHERE id = ?1 "
      "AND choice IN ('dismissed', 'skip') AND pending_cleared_at IS NULL AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  for (const std::string& id : ids) {
    // SQLite refuses new bindings on a statement that has been stepped until it is reset.
    if (auto z = st->reset(); !z) return fail(z.error());
    if (auto b = st->bind_all(id, at); !b) return fail(b.error());
    if (auto r = st->run(); !r) return fail(r.error());
  }
  return tx->commit();
}

Result<std::string> start_recovery_break(sql::Connection& db, int64_t now_ms, NudgeKind kind,
                                         const std::vector<std::string>& ids) {
  const std::string at = format_utc_iso(now_ms);
  const std::string_view name = nudge_kind_name(kind);
  auto tx = sql::Transaction::begin(db);
  if (!tx) return fail(tx.error());
  auto st = db.prepare(
      "UPDATE wellbeing_events SET pending_cleared_at = ?3, updated_at = ?3 WHERE id = ?1 AND kind = ?2 "
      "AND choice IN ('dismissed', 'skip') AND pending_cleared_at IS NULL AND deleted_at IS NULL");
  if (!st) return fail(st.error());
  // Counts rows really changed, not ids given: for A, A and B, where B is of another kind, it ends
  // at 1.
  int64_t cleared = 0;
  for (const std::string& id : ids) {
    if (auto z = st->reset(); !z) return fail(z.error());
    if (auto b = st->bind_all(id, name, at); !b) return fail(b.error());
    auto r = st->run();
    if (!r) return fail(r.error());
    cleared += *r;
  }
  // Returns without a commit; nothing was changed, and no recovery row is written.
  if (cleared == 0) return fail(AppError::invalid("No pending breaks to start"));
  std::string id = new_id();
  // `recovery_started_at` keeps the row out of `answer_newest_open`. `pending_cleared_at` is set
  // from the start, so a recovery that ends in "skip" does not come back as a missed break.
  auto r = db.execute(
      "INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at, pending_cleared_at, "
      "recovery_started_at) VALUES (?1, ?2, ?3, ?3, ?3, ?3, ?3)",
      id, name, at);
  if (!r) return fail(r.error());
  if (auto c = tx->commit(); !c) return fail(c.error());
  return id;
}

Status finish_recovery_break(sql::Connection& db, int64_t now_ms, const std::string& id, std::string_view choice) {
  if (choice != "done" && choice != "skip" && choice != "dismissed") return fail(unknown_choice());
  // `choice IS NULL` is what makes the first outcome stand: a second call matches no row.
  auto r = db.execute(
      "UPDATE wellbeing_events SET choice = ?2, updated_at = ?3 WHERE id = ?1 AND recovery_started_at IS NOT NULL "
      "AND choice IS NULL AND deleted_at IS NULL",
      id, choice, format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return {};
}

Status resolve_missed_nudge(sql::Connection& db, int64_t now_ms, const std::string& id, std::string_view choice) {
  if (choice != "done" && choice != "skip") return fail(unknown_choice());
  // Clearing goes with the answer, since a row changed to "skip" would otherwise still be listed
  // as missed. Rows first answered "skip" are not touched.
  auto r = db.execute(
      "UPDATE wellbeing_events SET choice = ?2, updated_at = ?3, pending_cleared_at = ?3 WHERE id = ?1 "
      "AND choice = 'dismissed' AND pending_cleared_at IS NULL AND deleted_at IS NULL",
      id, choice, format_utc_iso(now_ms));
  if (!r) return fail(r.error());
  return {};
}

}  // namespace nilora
