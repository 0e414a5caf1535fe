#include "work/report.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "work/records.h"
#include "work/summary.h"

namespace nilora {
namespace {

constexpr std::array<std::string_view, 5> kKinds{"move", "eyes", "water", "stretch", "break"};

// One (local date, value) row of a day series; a date SQLite could not make
// (a damaged instant) is empty and matches no day.
struct SeriesRow {
  std::string date;
  double value = 0;
};

Result<std::vector<SeriesRow>> read_series(sql::Connection& db, const std::string& sql, const std::string& start,
                                           const std::string& modifier, const std::string& now) {
  auto st = db.prepare(sql);
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(start, modifier, now); !b) return fail(b.error());
  std::vector<SeriesRow> rows;
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    SeriesRow r;
    if (!st->is_null(0)) {
      auto date = st->get_text(0);
      if (!date) return fail(date.error());
      r.date = std::move(*date);
    }
    const int type = st->column_type(1);
    if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
      return fail(AppError::db("invalid column type at index 1, expected a number"));
    }
    r.value = st->real(1);
    rows.push_back(std::move(r));
  }
  return rows;
}


constexpr int64_t kStreakWindowDays = 35;

struct StreakWalk {
  uint32_t days = 0;
  bool stopped = false;  // a day with breaks but none taken ended the run
};

// Walks the local dates that have break events, newest first: a date with a
// break taken adds 1, one without ends the walk, except today, which is passed
// over. Dates without events are no rows, so they neither count nor stop it.
Result<StreakWalk> walk_streak(sql::Connection& db, const std::string& modifier, const std::string& today,
                               const std::optional<std::string>& since) {
  auto st = db.prepare(
      std::string("SELECT date(shown_at, ?1), MAX(CASE WHEN choice = 'done' THEN 1 ELSE 0 END)\n"
                  "FROM wellbeing_events WHERE deleted_at IS NULL") +
      (since ? " AND shown_at >= ?2" : "") + " GROUP BY 1 ORDER BY 1 DESC LIMIT 400");
  if (!st) return fail(st.error());
  if (auto b = st->bind(1, modifier); !b) return fail(b.error());
  if (since) {
    if (auto b = st->bind(2, *since); !b) return fail(b.error());
  }
  StreakWalk walk;
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) return walk;
    // Events whose instant SQLite cannot read have no date and no place in a run of days.
    if (st->is_null(0)) continue;
    auto date = st->get_text(0);
    if (!date) return fail(date.error());
    auto taken = st->get_int64(1);
    if (!taken) return fail(taken.error());
    if (*taken != 0) {
      ++walk.days;
    } else if (*date != today) {
      walk.stopped = true;
      return walk;
    }
  }
}

}  // namespace

std::string day_modifier(int64_t offset_minutes) {
  return (offset_minutes < 0 ? "-" : "+") + std::to_string(offset_minutes < 0 ? -offset_minutes : offset_minutes) +
         " minutes";
}

Result<ActivityReport> build_report(sql::Connection& db, const ClockReading& now, uint32_t days) {
  // Checked as a number: an unsigned days - 1 would wrap round for 0.
  if (days < 1 || days > kReportMaxDays) return fail(AppError::invalid("report covers 1 to 90 days"));

  const int64_t today_number = days_from_civil(now.local);
  const LocalDateTime first_day = civil_from_minutes((today_number - (days - 1)) * 1440);
  const std::string start = local_to_utc_iso(first_day, now);
  const std::string now_text = format_utc_iso(now.utc_ms);
  const std::string modifier = day_modifier(local_offset_minutes(now));
  const std::string today = format_local_day(now.local);

  ActivityReport r;
  r.days.reserve(days);
  std::unordered_map<std::string, size_t> day_index;
  for (uint32_t i = 0; i < days; ++i) {
    r.days.push_back(ReportDay{.day = format_local_day(civil_from_minutes((today_number - (days - 1) + i) * 1440))});
    day_index.emplace(r.days.back().day, i);
  }

  // Breaks shown and taken per day and the answers per kind come from one
  // pass over the period, grouped by local date, kind and whether the event
  // lies before now (the day series stop at now, the kind rows do not).
  for (std::string_view kind : kKinds) r.breaks.push_back(BreakKindStats{.kind = std::string(kind)});
  {
    auto st = db.prepare(
        "SELECT date(shown_at, ?2), kind, shown_at <= ?3, COUNT(*), COUNT(*) FILTER (WHERE choice = 'done'),\n"
        "COUNT(*) FILTER (WHERE choice = 'later'), COUNT(*) FILTER (WHERE choice = 'skip')\n"
        "FROM wellbeing_events WHERE deleted_at IS NULL AND shown_at >= ?1 GROUP BY 1, 2, 3");
    if (!st) return fail(st.error());
    if (auto b = st->bind_all(start, modifier, now_text); !b) return fail(b.error());
    while (true) {
      auto row = st->step();
      if (!row) return fail(row.error());
      if (!*row) break;
      uint32_t n[4];
      for (int col = 3; col <= 6; ++col) {
        auto v = count_column(*st, col);
        if (!v) return fail(v.error());
        n[col - 3] = *v;
      }
      auto kind = st->get_text(1);
      if (!kind) return fail(kind.error());
      if (auto at = std::find(kKinds.begin(), kKinds.end(), *kind); at != kKinds.end()) {
        BreakKindStats& k = r.breaks[static_cast<size_t>(at - kKinds.begin())];
        k.shown += n[0];
        k.done += n[1];
        k.later += n[2];
        k.skipped += n[3];
      }
      if (st->is_null(0) || st->int64(2) == 0) continue;
      auto date = st->get_text(0);
      if (!date) return fail(date.error());
      if (auto it = day_index.find(*date); it != day_index.end()) {
        r.days[it->second].breaks_shown += n[0];
        r.days[it->second].breaks_done += n[1];
      }
    }
    // The three answers are disjoint parts of what was shown.
    for (auto& k : r.breaks) k.missed = k.shown - k.done - k.later - k.skipped;
  }

  struct Series {
    const char* sql;
    uint32_t ReportDay::*field;
  };
  const std::string focus_sql = "SELECT date(started_at, ?2),\nSUM(" + focus_minutes_sql(3) +
                                ")\nFROM focus_sessions WHERE deleted_at IS NULL AND started_at >= ?1 GROUP BY 1";
  const Series series[] = {
      {"SELECT date(at, ?2), COUNT(*) FROM reminder_events\n"
       "WHERE kind = 'done' AND deleted_at IS NULL AND at >= ?1 AND at <= ?3 GROUP BY 1",
       &ReportDay::reminders_done},
      {focus_sql.c_str(), &ReportDay::focus_minutes},
  };
  double focus_total = 0;
  for (const auto& s : series) {
    auto rows = read_series(db, s.sql, start, modifier, now_text);
    if (!rows) return fail(rows.error());
    for (const auto& row : *rows) {
      if (auto it = day_index.find(row.date); it != day_index.end()) {
        r.days[it->second].*s.field = round_to_count(row.value);
      }
      // The total sums the raw rows, including dates outside the list.
      if (s.field == &ReportDay::focus_minutes) focus_total += std::max(row.value, 0.0);
    }
  }

  if (auto counted = query_counts(db,
                                  "SELECT COUNT(*) FILTER (WHERE kind = 'delivered'),\n"
                                  "COUNT(*) FILTER (WHERE kind = 'done'), COUNT(*) FILTER (WHERE kind = 'snoozed'),\n"
                                  "COUNT(*) FILTER (WHERE kind = 'skipped')\n"
                                  "FROM reminder_events WHERE deleted_at IS NULL AND at >= ?1",
                                  {&r.reminders.shown, &r.reminders.done, &r.reminders.snoozed, &r.reminders.skipped},
                                  start);
      !counted) {
    return fail(counted.error());
  }
  auto upcoming = query_count(db,
                              "SELECT COUNT(*) FROM reminders WHERE deleted_at IS NULL AND status = 'active'\n"
                              "AND (next_due_local > ?1 OR snoozed_until_local > ?1)",
                              format_local_minute(now.local));
  if (!upcoming) return fail(upcoming.error());
  r.reminders.upcoming = *upcoming;

  if (auto counted = query_counts(db,
                                  "SELECT COUNT(*), COUNT(*) FILTER (WHERE outcome = 'finished')\n"
                                  "FROM focus_sessions WHERE deleted_at IS NULL AND started_at >= ?1",
                                  {&r.focus.sessions, &r.focus.finished}, start);
      !counted) {
    return fail(counted.error());
  }
  r.focus.minutes = round_to_count(focus_total);

  // Most streaks end within the last weeks, so the walk first looks at the
  // last 35 whole local days only; when it runs off that window without
  // stopping, it walks the whole history. Starting at a local midnight keeps
  // every date inside the window complete.
  const std::string window_start =
      local_to_utc_iso(civil_from_minutes((today_number - kStreakWindowDays) * 1440), now);
  auto streak = walk_streak(db, modifier, today, window_start);
  if (!streak) return fail(streak.error());
  if (!streak->stopped) streak = walk_streak(db, modifier, today, std::nullopt);
  if (!streak) return fail(streak.error());
  r.streak = streak->days;
  r.days_together = read_days_together(db);
  return r;
}

nlohmann::ordered_json report_to_json(const ActivityReport& r) {
  nlohmann::ordered_json j;
  auto days = nlohmann::ordered_json::array();
  for (const auto& d : r.days) {
    nlohmann::ordered_json e;
    e["day"] = d.day;
    e["breaksShown"] = d.breaks_shown;
    e["breaksDone"] = d.breaks_done;
    e["remindersDone"] = d.reminders_done;
    e["focusMinutes"] = d.focus_minutes;
    days.push_back(std::move(e));
  }
  j["days"] = std::move(days);
  auto breaks = nlohmann::ordered_json::array();
  for (const auto& k : r.breaks) {
    nlohmann::ordered_json e;
    e["kind"] = k.kind;
    e["shown"] = k.shown;
    e["done"] = k.done;
    e["later"] = k.later;
    e["skipped"] = k.skipped;
    e["missed"] = k.missed;
    breaks.push_back(std::move(e));
  }
  j["breaks"] = std::move(breaks);
  j["reminders"] = {{"shown", r.reminders.shown},
                    {"done", r.reminders.done},
                    {"snoozed", r.reminders.snoozed},
                    {"skipped", r.reminders.skipped},
                    {"upcoming", r.reminders.upcoming}};
  j["focus"] = {{"sessions", r.focus.sessions}, {"finished", r.focus.finished}, {"minutes", r.focus.minutes}};
  j["streak"] = r.streak;
  j["daysTogether"] = r.days_together;
  return j;
}

}  // namespace nilora
