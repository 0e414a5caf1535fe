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


// The streak reads at most this many of the newest dates that have break events.
constexpr size_t kStreakDates = 400;

// The local date of an instant as the program writes it
// ("YYYY-MM-DDTHH:MM:SS.mmmZ", a real calendar time), shifted by the offset:
// what SQLite's date(instant, modifier) answers for such a text. Anything else
// (an instant written by hand, another format) is left to SQLite itself.
std::optional<std::string> canonical_local_date(std::string_view at, int64_t offset_minutes) {
  if (at.size() != 24 || at[16] != ':' || at[19] != '.' || at[23] != 'Z') return std::nullopt;
  for (size_t i : {17, 18, 20, 21, 22}) {
    if (at[i] < '0' || at[i] > '9') return std::nullopt;
  }
  if (at[17] > '5') return std::nullopt;
  auto t = parse_local_datetime(at.substr(0, 16));
  // The last year is left to SQLite too: an offset may carry it past 9999.
  if (!t || t->year >= 9999) return std::nullopt;
  // Written by hand: snprintf for each of a year's events costs more than the
  // rest of the walk.
  const LocalDateTime d = civil_from_minutes(local_minutes(*t) + offset_minutes);
  std::string day(10, '-');
  const auto put = [&day](size_t at, int value, size_t width) {
    for (size_t i = width; i-- > 0; value /= 10) day[at + i] = static_cast<char>('0' + value % 10);
  };
  put(0, d.year, 4);
  put(5, d.month, 2);
  put(8, d.day, 2);
  return day;
}

// One pass over the live break events gives the period's break figures and
// the streak. The period's events count per kind (from the period's start on)
// and per local day (up to now) into `r`. For the streak, the local dates that
// have break events are walked newest first: a date with a break taken adds 1,
// one without ends the walk, except today, which is passed over; dates without
// events are no rows, so they neither count nor stop it, and at most the 400
// newest dates are walked. The pass reads the rows as stored, without a sort
// in SQLite: a year of check-ins is some fifteen thousand rows but only a few
// hundred dates.
Result<uint32_t> read_breaks(sql::Connection& db, int64_t offset_minutes, const std::string& modifier,
                             const std::string& start, const std::string& now_text, const std::string& today,
                             const std::unordered_map<std::string, size_t>& day_index, ActivityReport& r) {
  enum Choice : int64_t { Other = 0, Done = 1, Later = 2, Skip = 3 };
  auto st = db.prepare(
      "SELECT rowid, shown_at, kind, CASE WHEN choice = 'done' THEN 1 WHEN choice = 'later' THEN 2\n"
      "WHEN choice = 'skip' THEN 3 ELSE 0 END, shown_at >= ?1, shown_at <= ?2\n"
      "FROM wellbeing_events WHERE deleted_at IS NULL");
  if (!st) return fail(st.error());
  if (auto b = st->bind_all(start, now_text); !b) return fail(b.error());
  sqlite3_stmt* row_handle = st->handle();
  std::optional<sql::Statement> by_sqlite;
  std::unordered_map<std::string, bool> taken_on;
  while (true) {
    auto row = st->step();
    if (!row) return fail(row.error());
    if (!*row) break;
    const int64_t choice = st->int64(3);
    if (st->int64(4) != 0) {
      const auto* kind_text = reinterpret_cast<const char*>(sqlite3_column_text(row_handle, 2));
      const std::string_view kind =
          kind_text ? std::string_view(kind_text, static_cast<size_t>(sqlite3_column_bytes(row_handle, 2)))
                    : std::string_view();
      if (auto at = std::find(kKinds.begin(), kKinds.end(), kind); at != kKinds.end()) {
        BreakKindStats& k = r.breaks[static_cast<size_t>(at - kKinds.begin())];
        ++k.shown;
        k.done += choice == Done;
        k.later += choice == Later;
        k.skipped += choice == Skip;
      }
    }
    std::optional<std::string> date;
    if (st->column_type(1) == SQLITE_TEXT) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row_handle, 1));
      date = canonical_local_date(std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(row_handle, 1))),
                                  offset_minutes);
    }
    if (!date) {
      if (!by_sqlite) {
        auto prepared = db.prepare("SELECT date(shown_at, ?1) FROM wellbeing_events WHERE rowid = ?2");
        if (!prepared) return fail(prepared.error());
        by_sqlite = std::move(*prepared);
      }
      if (auto b = by_sqlite->bind_all(modifier, st->int64(0)); !b) return fail(b.error());
      auto found = by_sqlite->step();
      if (!found) return fail(found.error());
      // Events whose instant SQLite cannot read have no date and no place in a day.
      if (*found && !by_sqlite->is_null(0)) {
        auto text = by_sqlite->get_text(0);
        if (!text) return fail(text.error());
        date = std::move(*text);
      }
      if (auto reset = by_sqlite->reset(); !reset) return fail(reset.error());
      if (!date) continue;
    }
    if (st->int64(4) != 0 && st->int64(5) != 0) {
      if (auto it = day_index.find(*date); it != day_index.end()) {
        ++r.days[it->second].breaks_shown;
        r.days[it->second].breaks_done += choice == Done;
      }
    }
    taken_on[std::move(*date)] |= choice == Done;
  }
  // The three answers are disjoint parts of what was shown.
  for (auto& k : r.breaks) k.missed = k.shown - k.done - k.later - k.skipped;

  std::vector<std::pair<std::string, bool>> dates(taken_on.begin(), taken_on.end());
  const size_t walked = std::min(dates.size(), kStreakDates);
  std::partial_sort(dates.begin(), dates.begin() + static_cast<std::ptrdiff_t>(walked), dates.end(),
                    [](const auto& x, const auto& y) { return x.first > y.first; });
  uint32_t streak = 0;
  for (size_t i = 0; i < walked; ++i) {
    if (dates[i].second) {
      ++streak;
    } else if (dates[i].first != today) {
      break;
    }
  }
  return streak;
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

  for (std::string_view kind : kKinds) r.breaks.push_back(BreakKindStats{.kind = std::string(kind)});
  auto streak = read_breaks(db, local_offset_minutes(now), modifier, start, now_text, today, day_index, r);
  if (!streak) return fail(streak.error());
  r.streak = *streak;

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
