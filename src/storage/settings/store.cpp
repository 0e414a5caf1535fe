/*
 * Loads the settings record from its rows and writes patched keys back. A save runs load, patch,
 * then write: the patch is applied to the freshly loaded record, and the result supplies the
 * values stored. The variants that take a database lock it first and keep the lock until the work
 * is done, so no other holder of the lock comes between load and write.
 */
#include "storage/settings/store.h"

#include <vector>

#include "storage/settings/repair.h"

namespace nilora {
namespace {

// An existing row keeps its id and created_at; clearing deleted_at brings a deleted key back to
// life.
constexpr std::string_view kUpsert =
    "INSERT INTO preferences (id, key, value, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?4)\n"
    "         ON CONFLICT (key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at, "
    "deleted_at = NULL";

// A savepoint rather than BEGIN, so a writer that already runs a transaction
// of its own can save settings inside it.
class Savepoint {
 public:
  static Result<Savepoint> open(sql::Connection& conn) {
    if (auto r = conn.exec_batch("SAVEPOINT prefs_save"); !r) return fail(r.error());
    return Savepoint(conn);
  }
  Savepoint(Savepoint&& o) noexcept : conn_(std::exchange(o.conn_, nullptr)) {}
  Savepoint(const Savepoint&) = delete;
  ~Savepoint() {
    // ROLLBACK TO undoes the writes but leaves the savepoint open, so RELEASE must follow.
    if (conn_) (void)conn_->exec_batch("ROLLBACK TO prefs_save; RELEASE prefs_save");
  }
  Status release() {
    auto r = conn_->exec_batch("RELEASE prefs_save");
    // Disarmed only on success, so a failed release still rolls back in the destructor.
    if (r) conn_ = nullptr;
    return r;
  }

 private:
  explicit Savepoint(sql::Connection& c) : conn_(&c) {}
  sql::Connection* conn_;
};

}  // namespace

Result<Prefs> load_settings(sql::Connection& conn) {
  auto st = conn.prepare("SELECT key, value FROM preferences WHERE deleted_at IS NULL");
  if (!st) return fail(st.error());
  std::vector<StoredSetting> rows;
  for (;;) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    auto key = st->get_text(0);
    if (!key) return fail(key.error());
    auto value = st->get_text(1);
    if (!value) return fail(value.error());
    rows.push_back({std::move(*key), std::move(*value)});
  }
  return settings_from_stored(rows);
}

Result<Prefs> save_prefs(sql::Connection& conn, int64_t utc_ms, const nlohmann::json& patch) {
  auto current = load_settings(conn);
  if (!current) return fail(current.error());
  auto next = apply_patch(*current, patch);
  if (!next) return fail(next.error());
  if (auto r = write_patched_keys(conn, utc_ms, *next, patch); !r) return fail(r.error());
  return next;
}

Status write_patched_keys(sql::Connection& conn, int64_t utc_ms, const Prefs& record, const nlohmann::json& patch) {
  if (patch.empty()) return {};
  // The stored text is the validated value in the record's own form, not the
  // text the caller sent.
  const nlohmann::json map = settings_to_json(record);
  const std::string time = format_utc_iso(utc_ms);
  auto sp = Savepoint::open(conn);
  if (!sp) return fail(sp.error());
  // Declared after the savepoint, so on an early return the statement is finalized before the
  // rollback runs.
  auto st = conn.prepare(kUpsert);
  if (!st) return fail(st.error());
  for (const auto& [key, unused] : patch.items()) {
    // SQLite refuses new bindings on a statement that has been stepped until it is reset.
    if (auto r = st->reset(); !r) return fail(r.error());
    // `at` throws for a key the record lacks, so the patch must hold only keys that
    // settings_to_json writes.
    if (auto r = st->bind_all(new_id(), key, map.at(key).dump(), time); !r) return fail(r.error());
    if (auto r = st->run(); !r) return fail(r.error());
  }
  return sp->release();
}

Result<Prefs> store_prefs(Db& db, Clock& clock, const nlohmann::json& patch) {
  auto conn = db.file.lock_and_check();
  if (!conn) return fail(conn.error());
  // Read once the lock is held, so waiting for it does not make the timestamp older.
  const ClockReading now = clock.now();
  return save_prefs(**conn, now.utc_ms, patch);
}

Status store_patched_keys(Db& db, Clock& clock, const Prefs& record, const nlohmann::json& patch) {
  auto conn = db.file.lock_and_check();
  if (!conn) return fail(conn.error());
  const ClockReading now = clock.now();
  return write_patched_keys(**conn, now.utc_ms, record, patch);
}

}  // namespace nilora
