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

// save_prefs under the connection lock with a fresh clock reading.
Result<Prefs> store_prefs(Db& db, Clock& clock, const nlohmann::json& patch);

}  // namespace nilora
