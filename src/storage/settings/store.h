#pragma once
// The settings record in the table `preferences`, one row per key holding the
// key's compact JSON text. Settings are never cached: every reader loads the
// whole record under the connection lock each time.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/app_state.h"
#include "storage/settings/prefs.h"
#include "storage/sqlite.h"

namespace nilora {

// The stored record, repaired and checked. The caller holds the connection
// lock. Fails only with a database error; unusable stored values never fail a
// read.
Result<Prefs> load_settings(sql::Connection& conn);

// Applies a patch of keys and answers the whole record after it. The caller
// holds the connection lock; `utc_ms` is the caller's clock reading. Every key
// of the patch is written in one transaction: a failure stores none of them.
Result<Prefs> save_prefs(sql::Connection& conn, int64_t utc_ms, const nlohmann::json& patch);

// Writes the keys of the patch, each with its value in `record`, which the
// caller built from the stored record with apply_patch (repair.h); nothing is
// loaded or checked again. Keys outside the patch keep what is stored, so a
// writer of other keys in between is not undone. One transaction, as in
// save_prefs; an empty patch writes nothing.
Status write_patched_keys(sql::Connection& conn, int64_t utc_ms, const Prefs& record, const nlohmann::json& patch);

// save_prefs under the connection lock with a fresh clock reading.
Result<Prefs> store_prefs(Db& db, Clock& clock, const nlohmann::json& patch);

// write_patched_keys under the connection lock with a fresh clock reading.
Status store_patched_keys(Db& db, Clock& clock, const Prefs& record, const nlohmann::json& patch);

}  // namespace nilora
