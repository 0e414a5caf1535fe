/*
 * Pins what a newly created database looks like once the migrations have run: its tables and
 * columns, its stored SQL text, its seed rows and the constraints that guard later writes. The
 * tests open their own fresh database and read SQLite's catalogue or try statements against it.
 * The column lists give a readable failure when a table changes, while the comparison with a
 * golden file catches the smallest difference in the SQL text. The constraint test builds its rows
 * step by step, so its statements depend on the ones before them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "storage_test_util.h"
#include "support/file_bytes.h"

namespace nilora {
namespace {

using namespace testing_db;

// Column order is part of the check because an INSERT without a column list and a SELECT * both
// follow it. Several tables have columns after deleted_at, so new ones cannot be assumed to sit
// before the common timestamps.
TEST(Schema, TablesAndColumnsInStoredOrder) {
  auto c = open_latest();
  const std::map<std::string, std::string> expected = {
      {"reminders",
       "id,text,due_local,repeat_rule,status,next_due_local,snoozed_until_local,created_at,updated_at,deleted_at,"
       "after_call,list_cleared"},
      {"reminder_events", "id,reminder_id,kind,at,created_at,updated_at,deleted_at"},
      {"notes",
       "id,text,reminder_id,archived,created_at,updated_at,deleted_at,title,color,pinned,project_id,version,"
       "edited_at,sticky,sticky_on_top,sticky_collapsed,sticky_x,sticky_y,sticky_w,sticky_h"},
      {"tags", "id,name,created_at,updated_at,deleted_at"},
      {"note_tags", "id,note_id,tag_id,created_at,updated_at,deleted_at"},
      {"focus_sessions", "id,started_at,planned_minutes,ended_at,outcome,created_at,updated_at,deleted_at,task_id"},
      {"wellbeing_settings", "id,kind,enabled,interval_minutes,created_at,updated_at,deleted_at,timer_seconds"},
      {"wellbeing_events",
       "id,kind,shown_at,choice,created_at,updated_at,deleted_at,pending_cleared_at,recovery_started_at"},
      {"work_schedule", "id,weekday,enabled,start_local,end_local,created_at,updated_at,deleted_at"},
      {"leave_days", "id,day_local,created_at,updated_at,deleted_at"},
      {"preferences", "id,key,value,created_at,updated_at,deleted_at"},
      {"pet_progress",
       "id,name,personality,chattiness,first_day_local,days_together,founding_friend,created_at,updated_at,"
       "deleted_at,last_seen_local"},
      {"unlocked_items", "id,item_id,unlocked_at,created_at,updated_at,deleted_at"},
      {"content_packs", "id,pack_id,kind,version,created_at,updated_at,deleted_at"},
      {"counters", "id,name,day_local,count,created_at,updated_at,deleted_at"},
      {"work_projects", "id,name,checkpoint,next_step,version,created_at,updated_at,deleted_at"},
      {"work_tasks",
       "id,text,project_id,completed,priority,version,created_at,updated_at,deleted_at,planned_for,created_day,"
       "completed_on"},
      {"daily_plans", "id,day,goal,reflection,next_step,reviewed,version,created_at,updated_at,deleted_at"},
      {"schema_migrations", "version,applied_at"},
  };
  auto tables = rows(c, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  // The loop below looks only at the expected names, so this count is what catches an extra table.
  // A missing one has no columns to list and fails in the loop.
  EXPECT_EQ(tables.size(), expected.size());
  for (const auto& [table, columns] : expected) {
    // The inner query sorts by cid, the column's position in the table, so that the names are
    // joined in stored order.
    EXPECT_EQ(one(c, "SELECT group_concat(name, ',') FROM (SELECT name FROM pragma_table_info('" + table +
                         "') ORDER BY cid)"),
              columns)
        << table;
  }
  // SQLite creates indexes of its own for primary keys and unique columns and stores no SQL for
  // them. The filter leaves only those made by a CREATE INDEX statement.
  auto indexes = rows(c, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
  EXPECT_EQ(indexes, (std::vector<std::string>{"counters_name_day", "leave_days_day", "note_tags_pair", "notes_live",
                                                "notes_sticky", "reminder_events_by_reminder", "reminder_events_done",
                                                "reminders_cleared", "reminders_next_due", "reminders_snoozed",
                                                "reminders_upcoming", "tags_name", "wellbeing_events_missed", "wellbeing_events_open",
                                                "work_tasks_day", "work_tasks_live", "work_tasks_project"}));
  EXPECT_EQ(one(c, "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')"), "0");
}

// The schema a new file ends with, text for text and in the order SQLite
// stores it: the migrations may be made cheaper, never different.
TEST(Schema, ANewFileStoresTheExpectedSchema) {
  auto c = open_latest();
  std::string schema;
  // There is no ORDER BY here on purpose: sorting would hide a change in the order in which the
  // objects are stored. An object without SQL text still gives a line, with NULL in its place.
  for (const std::string& row : rows(c, "SELECT type, name, tbl_name, sql FROM sqlite_master")) schema += row + ";\n";
  // The path starts at the source folder given by the build, so the test finds the file from
  // whatever folder it is run in.
  const auto golden_path = std::filesystem::path(NILORA_SOURCE_DIR) / "tests/storage/golden/schema.txt";
  // NILORA_UPDATE_GOLDEN=1 rewrites the expected file after a deliberate change.
  if (std::getenv("NILORA_UPDATE_GOLDEN")) std::ofstream(golden_path, std::ios::binary) << schema;
  // The stream above is a temporary that closes at the end of its statement, so the text is
  // complete on disk before it is read here. After a rewrite this comparison therefore passes.
  EXPECT_EQ(schema, testing::file_bytes(golden_path));
}

TEST(Schema, SeedRowsOfANewFile) {
  auto c = open_latest();
  // These are the values after the later migrations have changed the defaults. The migration tests
  // expect the same five rows from an old file that nobody touched.
  EXPECT_EQ(rows(c, "SELECT kind, enabled, interval_minutes, timer_seconds FROM wellbeing_settings ORDER BY "
                    "CASE kind WHEN 'move' THEN 0 WHEN 'eyes' THEN 1 WHEN 'water' THEN 2 WHEN 'stretch' THEN 3 "
                    "ELSE 4 END"),
            (std::vector<std::string>{"move|1|30|120", "eyes|1|30|20", "water|1|60|30", "stretch|1|30|60",
                                      "break|1|120|300"}));
  // Seven rows, one for each weekday from 0 to 6. Days 0 and 6 are off, but they carry the same
  // hours as the rest, so turning one on needs no new times.
  EXPECT_EQ(rows(c, "SELECT weekday, enabled, start_local, end_local FROM work_schedule ORDER BY weekday"),
            (std::vector<std::string>{"0|0|09:30|18:30", "1|1|09:30|18:30", "2|1|09:30|18:30", "3|1|09:30|18:30",
                                      "4|1|09:30|18:30", "5|1|09:30|18:30", "6|0|09:30|18:30"}));
  // Seed rows: fresh ids, equal instants, no delete mark.
  for (const char* table : {"wellbeing_settings", "work_schedule"}) {
    // Counts the rows that meet the conditions and compares that with the count of the whole
    // table, so a single bad row is enough to fail. Ids must be 32 characters with no capitals,
    // and the times must have the shape of a UTC timestamp.
    EXPECT_EQ(one(c, std::string("SELECT count(*) FROM ") + table +
                         " WHERE length(id) = 32 AND id = lower(id) AND created_at = updated_at AND "
                         "deleted_at IS NULL AND created_at GLOB '[0-9][0-9][0-9][0-9]-*T*Z'"),
              one(c, std::string("SELECT count(*) FROM ") + table))
        << table;
  }
  // The gaps are part of the expected result: a new file records only versions that exist.
  EXPECT_EQ(rows(c, "SELECT version FROM schema_migrations ORDER BY version"),
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "10", "11", "14", "15", "16", "17", "18",
                                      "19"}));
}

TEST(Schema, ConstraintsHold) {
  auto c = open_latest();
  // Supplies created_at and updated_at, in that order, so it has to stand where the column lists
  // name those two.
  const std::string row = "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z'";
  // Live tag names are unique without regard to case; a deleted one frees the name.
  exec(c, "INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t1', 'work', " + row + ")");
  // "Work" collides with the live "work". Once that row is marked as deleted, the same insert
  // succeeds, so the unique rule covers live rows only.
  EXPECT_NE(exec_error(c, "INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t2', 'Work', " + row + ")"), "");
  exec(c, "UPDATE tags SET deleted_at = '2025-01-02T00:00:00.000Z' WHERE id = 't1'");
  exec(c, "INSERT INTO tags (id, name, created_at, updated_at) VALUES ('t2', 'Work', " + row + ")");

  // Referenced reminders cannot go; projects and tasks can, leaving NULLs.
  exec(c, "INSERT INTO reminders (id, text, due_local, created_at, updated_at) VALUES ('r1', 'x', "
          "'2025-01-01T10:00', " + row + ")");
  exec(c, "INSERT INTO reminder_events (id, reminder_id, kind, at, created_at, updated_at) VALUES ('e1', 'r1', "
          "'delivered', '2025-01-01T10:00:00.000Z', " + row + ")");
  // The event holds the reminder here. It is removed next so that the second refusal, after the
  // note is added, can come only from the note's link. This is why both kinds of link must be
  // cleared before a reminder can be purged.
  EXPECT_NE(exec_error(c, "DELETE FROM reminders WHERE id = 'r1'"), "");
  exec(c, "DELETE FROM reminder_events");
  exec(c, "INSERT INTO notes (id, text, reminder_id, created_at, updated_at) VALUES ('n1', 'hi', 'r1', " + row + ")");
  EXPECT_NE(exec_error(c, "DELETE FROM reminders WHERE id = 'r1'"), "");
  // The insert named none of these columns, so the values are the table's defaults.
  EXPECT_EQ(one(c, "SELECT status, after_call, list_cleared FROM reminders"), "active|0|0");
  // Among the sticky columns, sticky_on_top is the one that starts at 1. Position and size start
  // as NULL, which keeps "never placed" apart from a position of 0.
  EXPECT_EQ(one(c, "SELECT title, color, pinned, version, sticky, sticky_on_top, sticky_collapsed, sticky_x, "
                   "sticky_y, sticky_w, sticky_h FROM notes"),
            "|plain|0|1|0|1|0|NULL|NULL|NULL|NULL");

  // Builds a chain for the deletes below: the task and the note refer to the project, and the
  // focus session refers to the task.
  exec(c, "INSERT INTO work_projects (id, name, created_at, updated_at) VALUES ('p1', 'P', " + row + ")");
  exec(c, "INSERT INTO work_tasks (id, text, project_id, created_at, updated_at) VALUES ('k1', 'T', 'p1', " + row + ")");
  exec(c, "UPDATE notes SET project_id = 'p1'");
  exec(c, "INSERT INTO focus_sessions (id, started_at, planned_minutes, task_id, created_at, updated_at) VALUES "
          "('f1', '2025-01-01T00:00:00.000Z', 25, 'k1', " + row + ")");
  // Deleting the project succeeds and clears the link in the task and in the note, but both rows
  // stay. Deleting the task then does the same for the focus session.
  exec(c, "DELETE FROM work_projects");
  EXPECT_EQ(one(c, "SELECT project_id FROM work_tasks"), "NULL");
  EXPECT_EQ(one(c, "SELECT project_id FROM notes"), "NULL");
  exec(c, "DELETE FROM work_tasks");
  EXPECT_EQ(one(c, "SELECT task_id FROM focus_sessions"), "NULL");

  // The values lie just outside what is allowed: 0 minutes, 4 and 3601 seconds, an unknown kind,
  // and an enabled flag that is neither 0 nor 1.
  for (const char* bad : {"UPDATE wellbeing_settings SET interval_minutes = 0 WHERE kind = 'move'",
                          "UPDATE wellbeing_settings SET timer_seconds = 4 WHERE kind = 'move'",
                          "UPDATE wellbeing_settings SET timer_seconds = 3601 WHERE kind = 'move'",
                          "UPDATE wellbeing_settings SET kind = 'nap' WHERE kind = 'move'",
                          "UPDATE wellbeing_settings SET enabled = 2 WHERE kind = 'move'"}) {
    EXPECT_NE(exec_error(c, bad), "") << bad;
  }
  // The other side of the same limits: 1 minute and 5 seconds are accepted, and so are 3600
  // seconds in the next statement, so both ends of the range are included.
  exec(c, "UPDATE wellbeing_settings SET interval_minutes = 1, timer_seconds = 5 WHERE kind = 'move'");
  exec(c, "UPDATE wellbeing_settings SET timer_seconds = 3600 WHERE kind = 'eyes'");

  // One plan per day, deleted or not.
  exec(c, "INSERT INTO daily_plans (id, day, created_at, updated_at, deleted_at) VALUES ('d1', '2025-01-01', " + row +
              ", '2025-01-02T00:00:00.000Z')");
  // Plan d1 is already marked as deleted and still blocks a second plan for its day, unlike a
  // deleted tag, which frees its name. Code that wants a plan for such a day has to reuse the
  // existing row.
  EXPECT_NE(exec_error(c, "INSERT INTO daily_plans (id, day, created_at, updated_at) VALUES ('d2', '2025-01-01', " +
                              row + ")"),
            "");
}

}  // namespace
}  // namespace nilora
