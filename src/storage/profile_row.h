#pragma once
// The robot's profile row, made at start-up when no live one exists.

#include "clock/clock.h"
#include "lib/error.h"
#include "storage/sqlite.h"

namespace nilora {

Status ensure_profile_row(sql::Connection& conn, const ClockReading& now);

}  // namespace nilora
