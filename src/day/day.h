#pragma once
// The user's day as the scheduler sees it: work windows from the working
// hours, the next start of the active hours, the open tasks the greeting and
// the end-of-day question count, and the answer to that question.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "breaks/state.h"
#include "clock/clock.h"
#include "day/state.h"
#include "lib/commands.h"
#include "lib/error.h"
#include "storage/settings/prefs.h"
#include "storage/sqlite.h"

namespace nilora {

// A work window belongs to the day it starts, also when it runs past midnight.
struct WorkWindow {
  LocalDateTime start;
  LocalDateTime end;
};

// Windows starting yesterday and today, in that order; none while working
// hours are off or unreadable.
std::vector<WorkWindow> work_windows(const Prefs& prefs, const LocalDateTime& now);
bool in_work_hours(const Prefs& prefs, const LocalDateTime& now);
bool before_work_window(const Prefs& prefs, const LocalDateTime& now);
// The end of the first window with end - 15 min <= now < end + 60 min.
std::optional<LocalDateTime> day_end_window(const Prefs& prefs, const LocalDateTime& now);
// The next local minute at activeFrom: today when still ahead, else tomorrow.
LocalDateTime next_active_from(const Prefs& prefs, const LocalDateTime& now);

// Open live tasks of the business day of `now`: carried over from earlier
// days, and planned for it.
struct OpenTaskCounts {
  uint32_t carried = 0;
  uint32_t planned = 0;
};
Result<OpenTaskCounts> open_task_counts(sql::Connection& db, const LocalDateTime& now);
// The planned count alone, which the end-of-day question needs: answered from
// the day index without reading the task rows.
Result<uint32_t> planned_open_tasks(sql::Connection& db, const LocalDateTime& now);

// The parts of the scheduler's memory the answer changes, under its one lock
// (taken after the connection lock).
struct DayParts {
  DayState& day;
  BreaksState& breaks;
  std::optional<int64_t>& after_call_due_at;
};
using DayLock = std::function<Status(const std::function<Status(DayParts)>& body)>;

// "wrap", "later", "resume" or "dismissed".
Status answer_day_end(DayParts parts, const Prefs& prefs, const ClockReading& now, std::string_view choice);

void register_day_commands(CommandTable& table, DayLock lock);

}  // namespace nilora
