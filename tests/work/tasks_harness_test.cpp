// Projects, tasks and the work snapshot end to end through nilora-harness,
// as the All tasks and Projects pages call them.

#include <string>
#include <vector>

#include "work_harness.h"

namespace nilora::testing {
namespace {

using nlohmann::json;

// Projects and tasks share this refusal for an outdated version. A project id that is missing or
// deleted gets it too, while a missing task answers "not found".
const std::string kStale = "This item changed. Refresh and try again";
// The change list expected after a successful write to projects or tasks. Reads and refused
// commands are expected to report kNone.
const std::vector<std::string> kWork = {"work"};
const std::vector<std::string> kNone = {};

// The defaults ask for open tasks from offset 0 with no project named. `completed` switches to the
// finished tasks.
json snapshot_args(json project = nullptr, bool completed = false, uint32_t offset = 0) {
  return {{"projectId", project}, {"completed", completed}, {"offset", offset}};
}

// The expected keys are JSON arrays, so their order counts as well as their names: a field that is
// moved, renamed or added fails here even when its value is right.
TEST_F(WorkHarness, RecordsAnswerTheirKeysInOrder) {
  call("work_project_create", {{"name", "  Launch  "}});
  call("work_task_create", {{"input", {{"text", "Draft"}, {"priority", true}, {"today", true}}}});
  call("work_snapshot", {{"completed", false}, {"offset", 0}});
  call("daily_snapshot", {{"todayOffset", 0}, {"pendingOffset", 0}});
  call("day_summary", json::object());
  call("report", {{"days", 1}});
  auto r = run();
  ASSERT_EQ(r.size(), 6u);
  EXPECT_EQ(keys_of(r[0].ok),
            json({"id", "name", "checkpoint", "nextStep", "version", "updatedAt", "openTasks", "doneTasks"}));
  EXPECT_EQ(r[0]["name"], "Launch");
  EXPECT_EQ(r[0]["checkpoint"], "");
  EXPECT_EQ(r[0]["version"], 1);
  // The harness clock stands at 10:00 on 5 March 2025 here, with local time equal to UTC. The
  // planned day and the stamps expected in later tests rest on the same default.
  EXPECT_EQ(r[0]["updatedAt"], "2025-03-05T10:00:00.000Z");
  EXPECT_EQ(r[0]["openTasks"], 0);
  // Just the length of the id is checked. Later tests read ids out of earlier replies instead of
  // assuming a value.
  EXPECT_EQ(r[0]["id"].get<std::string>().size(), 32u);
  EXPECT_EQ(keys_of(r[1].ok), json({"id", "text", "projectId", "completed", "priority", "version", "plannedFor",
                                    "createdDay", "completedOn"}));
  // `today` in the input became the business day of the clock. The project left out of the input
  // is answered as null, with its key still present.
  EXPECT_EQ(r[1]["plannedFor"], "2025-03-05");
  EXPECT_EQ(r[1]["projectId"], nullptr);
  EXPECT_EQ(keys_of(r[2].ok),
            json({"projects", "tasks", "priorities", "total", "offset", "pageSize", "focus", "focusTask"}));
  EXPECT_EQ(r[2]["pageSize"], 50);
  EXPECT_EQ(keys_of(r[3].ok), json({"plan", "previous", "today", "pending", "todayTotal", "pendingTotal", "done",
                                    "todayOffset", "pendingOffset", "pageSize", "history"}));
  EXPECT_EQ(keys_of(r[3]["plan"]), json({"day", "goal", "reflection", "nextStep", "reviewed", "version"}));
  EXPECT_EQ(keys_of(r[4].ok),
            json({"remindersDone", "focusMinutes", "breaksTaken", "checkinsDone", "openCount", "daysTogether"}));
  EXPECT_EQ(keys_of(r[5].ok), json({"days", "breaks", "reminders", "focus", "streak", "daysTogether"}));
  EXPECT_EQ(keys_of(r[5]["days"][0]), json({"day", "breaksShown", "breaksDone", "remindersDone", "focusMinutes"}));
  EXPECT_EQ(keys_of(r[5]["breaks"][0]), json({"kind", "shown", "done", "later", "skipped", "missed"}));
  EXPECT_EQ(keys_of(r[5]["reminders"]), json({"shown", "done", "snoozed", "skipped", "upcoming"}));
  EXPECT_EQ(keys_of(r[5]["focus"]), json({"sessions", "finished", "minutes"}));
}

// Decoding comes before any lookup: the ids `p` and `t` name nothing, yet the errors are about the
// arguments. The case with version 1.5 also lacks two input fields, and the error names `version`,
// so that argument is decoded before `input`. Absent `projectId` and `today` are not complained
// about, which makes them optional.
TEST_F(WorkHarness, InputsAreDecodedStrictlyNamingTheKey) {
  struct Case {
    const char* command;
    json args;
    const char* error;
  } cases[] = {
      {"work_task_create", {{"input", {{"text", "a"}, {"priority", false}, {"due", "x"}}}},
       "invalid args `input` for command `work_task_create`: unknown field `due`, expected one of `text`, "
       "`projectId`, `priority`, `today`"},
      {"work_task_create", {{"input", {{"text", "a"}}}},
       "invalid args `input` for command `work_task_create`: missing field `priority`"},
      {"work_task_create", {{"input", {{"text", 5}, {"priority", false}}}},
       "invalid args `input` for command `work_task_create`: invalid type: integer `5`, expected a string"},
      {"work_task_create", {{"input", "text"}},
       "invalid args `input` for command `work_task_create`: invalid type: a string, expected struct TaskInput"},
      {"work_project_update", {{"id", "p"}, {"version", 1}, {"input", {{"name", "a"}, {"checkpoint", ""}}}},
       "invalid args `input` for command `work_project_update`: missing field `nextStep`"},
      {"work_project_update", {{"id", "p"}, {"version", 1.5}, {"input", {{"name", "a"}}}},
       "invalid args `version` for command `work_project_update`: expected a signed 64-bit integer, found floating "
       "point `1.5`"},
      {"daily_save",
       {{"input",
         {{"id", "x"}, {"day", "2025-03-05"}, {"goal", ""}, {"reflection", ""}, {"nextStep", ""}, {"reviewed", false},
          {"version", 0}}}},
       "invalid args `input` for command `daily_save`: unknown field `id`, expected one of `day`, `goal`, "
       "`reflection`, `nextStep`, `reviewed`, `version`"},
      {"work_task_action", {{"id", "t"}, {"version", 1}, {"action", "archive"}},
       "invalid args `action` for command `work_task_action`: unknown word \"archive\", expected one of `complete`, "
       "`reopen`, `delete`, `prioritize`, `deprioritize`, `today`, `tomorrow`, `unplan`"},
      {"work_snapshot", {{"completed", false}, {"offset", -1}},
       "invalid args `offset` for command `work_snapshot`: integer `-1` is negative, expected an unsigned 32-bit "
       "integer"},
      {"work_snapshot", {{"completed", false}, {"offset", 0.5}},
       "invalid args `offset` for command `work_snapshot`: expected an unsigned 32-bit integer, found floating point "
       "`0.5`"},
      {"report", {{"days", 4294967296}},
       "invalid args `days` for command `report`: integer `4294967296` is out of range, expected an unsigned 32-bit "
       "integer"},
  };
  // All cases go through one run. A refused command does not stop those after it, so reply i
  // belongs to case i.
  for (const auto& c : cases) call(c.command, c.args);
  auto r = run();
  // The loop below indexes `cases` by reply number, so a different count has to end the test here.
  ASSERT_EQ(r.size(), std::size(cases));
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_TRUE(r[i].failed) << cases[i].command;
    EXPECT_EQ(r[i].error, cases[i].error);
    EXPECT_EQ(r[i].changes(), kNone);
  }
}

TEST_F(WorkHarness, ProjectLimitIsOneHundred) {
  // A single transaction around the inserts keeps SQLite from committing each row by itself.
  std::string sql = "BEGIN;";
  for (int i = 0; i < 99; ++i) {
    sql += "INSERT INTO work_projects (id, name, created_at, updated_at) VALUES ('p" + std::to_string(i) +
           "', 'P', '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z');";
  }
  // With the 99 live projects this deleted one makes 100 rows. If deleted projects counted towards
  // the limit, the first create below would already be refused.
  seed(sql + "INSERT INTO work_projects (id, name, created_at, updated_at, deleted_at) VALUES ('gone', 'G', "
             "'2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', '2025-03-05T09:00:00.000Z'); COMMIT;");
  call("work_project_create", {{"name", "the hundredth"}});
  call("work_project_create", {{"name", "one too many"}});
  call("work_project_create", {{"name", " \xE3\x80\x80 "}});
  // Project names may have 100 characters, so this is one too many.
  call("work_project_create", {{"name", std::string(101, 'n')}});
  auto r = run();
  EXPECT_FALSE(r[0].failed) << r[0].error;
  EXPECT_EQ(r[0].changes(), kWork);
  EXPECT_EQ(r[1].error, "The project limit has been reached");
  // The text is checked before the count.
  EXPECT_EQ(r[2].error, "Enter some text first");
  EXPECT_EQ(r[3].error, "That text is too long");
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(r[i].changes(), kNone);
  // 99 seeded projects and the one accepted create; none of the three refusals left a row behind.
  EXPECT_EQ(query("SELECT COUNT(*) FROM work_projects WHERE deleted_at IS NULL"), 100);
}

// A successful update raises the version by one, and an update naming an older version is refused.
// The same call is therefore sent twice with version 1: the first makes version 2 and the second
// is stale.
TEST_F(WorkHarness, ProjectUpdateTrimsAndGuardsItsVersion) {
  call("work_project_create", {{"name", "Site"}});
  auto made = run();
  // The id exists only once the create has been answered, so the calls that need it have to wait
  // for a second run.
  const std::string id = made[0]["id"];
  // The name must hold text, while the checkpoint may be blank: three spaces are trimmed to an
  // empty string and accepted.
  json input = {{"name", " Site v2 "}, {"checkpoint", "   "}, {"nextStep", "\tship\n"}};
  clock("2025-03-05T11:00:00");
  call("work_project_update", {{"id", id}, {"version", 1}, {"input", input}});
  call("work_project_update", {{"id", id}, {"version", 1}, {"input", input}});
  // This call is both stale and one character over the 2000 allowed for a checkpoint. The length
  // refusal is expected, so the text is checked before the version.
  call("work_project_update",
       {{"id", id}, {"version", 1}, {"input", {{"name", "ok"}, {"checkpoint", std::string(2001, 'c')}, {"nextStep", ""}}}});
  call("work_project_update", {{"id", "missing"}, {"version", 1}, {"input", input}});
  auto r = run();
  // Setting the clock takes a reply of its own at index 0, so the first update is answered at
  // index 1.
  EXPECT_EQ(r[1]["name"], "Site v2");
  EXPECT_EQ(r[1]["checkpoint"], "");
  EXPECT_EQ(r[1]["nextStep"], "ship");
  EXPECT_EQ(r[1]["version"], 2);
  EXPECT_EQ(r[1]["updatedAt"], "2025-03-05T11:00:00.000Z");
  EXPECT_EQ(r[1].changes(), kWork);
  EXPECT_EQ(r[2].error, kStale);
  EXPECT_EQ(r[3].error, "That text is too long");
  EXPECT_EQ(r[4].error, kStale);
  for (size_t i = 2; i < 5; ++i) EXPECT_EQ(r[i].changes(), kNone);
}

// Deleting a project detaches its tasks instead of deleting them, and leaves their versions alone.
// A caller that still holds a task from before the delete can go on editing it with the version it
// knows.
TEST_F(WorkHarness, DeletingAProjectKeepsItsTasksAndTheirVersions) {
  call("work_project_create", {{"name", "Move"}});
  auto made = run();
  const std::string project = made[0]["id"];
  for (int i = 0; i < 5; ++i) call("work_task_create", task("t" + std::to_string(i), false, project));
  call("work_task_create", task("elsewhere"));
  call("work_snapshot", snapshot_args());
  auto tasks = run();
  // Replies 0 to 5 are the six created tasks, so the snapshot is reply 6. The task without a
  // project is not counted in the five.
  EXPECT_EQ(tasks[6]["projects"][0]["openTasks"], 5);
  EXPECT_EQ(tasks[6]["projects"][0]["doneTasks"], 0);
  for (int i = 2; i < 5; ++i)
    call("work_task_action", {{"id", tasks[i]["id"]}, {"version", 1}, {"action", "complete"}});
  call("work_snapshot", snapshot_args());
  auto before = run();
  EXPECT_EQ(before[3]["projects"][0]["openTasks"], 2);
  EXPECT_EQ(before[3]["projects"][0]["doneTasks"], 3);

  // Completing tasks did not touch the project's own version, which is still 1, so version 2 is
  // refused. The snapshot that follows must still find the two open tasks under the project,
  // showing that a refused delete leaves nothing half done.
  call("work_project_delete", {{"id", project}, {"version", 2}});
  call("work_snapshot", snapshot_args(project));
  call("work_project_delete", {{"id", project}, {"version", 1}});
  // Once deleted, the project answers a repeated delete and an update as stale, a new task naming
  // it gets "not found", and its snapshot is empty instead of failing.
  call("work_project_delete", {{"id", project}, {"version", 1}});
  call("work_project_update", {{"id", project}, {"version", 1}, {"input", {{"name", "x"}, {"checkpoint", ""}, {"nextStep", ""}}}});
  call("work_task_create", task("late", false, project));
  call("work_snapshot", snapshot_args(project));
  auto r = run();
  EXPECT_EQ(r[0].error, kStale);
  EXPECT_EQ(r[0].changes(), kNone);
  EXPECT_EQ(r[1]["total"], 2);  // the failed delete gave the tasks their project back
  EXPECT_TRUE(r[2].ok.is_null());
  EXPECT_FALSE(r[2].failed);
  EXPECT_EQ(r[2].changes(), kWork);
  EXPECT_EQ(r[3].error, kStale);
  EXPECT_EQ(r[4].error, kStale);
  EXPECT_EQ(r[5].error, "not found");
  EXPECT_EQ(r[6]["total"], 0);
  EXPECT_EQ(r[6]["tasks"].size(), 0u);
  // The five tasks of the project plus "elsewhere"; "late" was refused and made no row. Of these,
  // t0, t1 and "elsewhere" are still open at version 1, and the three completed ones are at
  // version 2 from their completion alone.
  EXPECT_EQ(query("SELECT COUNT(*) FROM work_tasks WHERE project_id IS NULL"), 6);
  EXPECT_EQ(query("SELECT COUNT(*) FROM work_tasks WHERE version = 1 AND completed = 0"), 3);
  EXPECT_EQ(query("SELECT COUNT(*) FROM work_tasks WHERE version = 2 AND completed = 1"), 3);
}

// The limit counts open starred tasks. Completing a task removes its star and frees a place, and
// reopening does not bring the star back.
TEST_F(WorkHarness, AtMostThreeOpenTasksAreImportant) {
  for (const char* t : {"a", "b", "c"}) call("work_task_create", task(t, true));
  call("work_task_create", task("d", true));
  call("work_task_create", task("d", false));
  auto r = run();
  EXPECT_EQ(r[3].error, "Up to 3 tasks can be important. Unstar one first");
  EXPECT_EQ(r[3].changes(), kNone);
  // Reply 3 is the refused starred "d", so the task used from here on is the unstarred one in
  // reply 4.
  const json a = r[0].ok, d = r[4].ok;
  // Versions through this run: "a" goes 1 to 2 by the edit, 3 by completing, 4 by reopening, stays
  // 4 on the refused edit, then 5 by completing and 6 by the last edit. "d" stays at 1 on the
  // refusal and reaches 2 when starred.
  call("work_task_action", {{"id", d["id"]}, {"version", 1}, {"action", "prioritize"}});
  call("work_task_update", {{"id", a["id"]}, {"version", 1}, {"input", {{"text", "a2"}, {"priority", true}}}});
  call("work_task_action", {{"id", a["id"]}, {"version", 2}, {"action", "complete"}});
  // The same version 1 as in the refused call above still works, because a refusal does not raise
  // the version.
  call("work_task_action", {{"id", d["id"]}, {"version", 1}, {"action", "prioritize"}});
  call("work_task_action", {{"id", a["id"]}, {"version", 3}, {"action", "reopen"}});
  call("work_task_update", {{"id", a["id"]}, {"version", 4}, {"input", {{"text", "a3"}, {"priority", true}}}});
  call("work_task_action", {{"id", a["id"]}, {"version", 4}, {"action", "complete"}});
  call("work_task_update", {{"id", a["id"]}, {"version", 5}, {"input", {{"text", "a4"}, {"priority", true}}}});
  call("work_snapshot", snapshot_args(nullptr, true));
  auto s = run();
  EXPECT_EQ(s[0].error, "Up to 3 tasks can be important. Unstar one first");
  EXPECT_EQ(s[1]["priority"], true);  // an edit excludes the task itself
  EXPECT_EQ(s[2]["priority"], false);
  EXPECT_EQ(s[2]["completed"], true);
  EXPECT_EQ(s[3]["priority"], true);  // completing freed a place
  EXPECT_EQ(s[4]["priority"], false);  // reopening does not star again
  // The open starred tasks are now b, c and d, so "a" cannot get its star back by an edit. The
  // whole edit is refused, and the text "a3" is not stored under a new version either.
  EXPECT_EQ(s[5].error, "Up to 3 tasks can be important. Unstar one first");
  EXPECT_EQ(s[7]["priority"], false);  // a finished task keeps no star and checks no limit
  EXPECT_EQ(s[7]["text"], "a4");
  EXPECT_EQ(s[8]["priorities"].size(), 3u);  // also on the Done view
}

// Every action on an open and on a finished task: the answer, or the refusal.
TEST_F(WorkHarness, EveryActionOnOpenAndDoneTasks) {
  // `done_first` finishes the task before the action is tried. A nullptr in the expected values
  // stands for JSON null, and the empty values in the refused cases are not compared.
  struct Case {
    const char* action;
    bool done_first;
    const char* error;  // nullptr: succeeds
    json completed, priority, planned, completed_on;
  } cases[] = {
      {"complete", false, nullptr, true, false, nullptr, "2025-03-05"},
      {"complete", true, nullptr, true, false, nullptr, "2025-03-04"},
      {"reopen", false, nullptr, false, false, nullptr, nullptr},
      {"reopen", true, nullptr, false, false, nullptr, nullptr},
      {"delete", false, nullptr, false, false, nullptr, nullptr},
      {"delete", true, nullptr, true, false, nullptr, "2025-03-04"},
      {"prioritize", false, nullptr, false, true, nullptr, nullptr},
      {"prioritize", true, "Reopen this task before prioritizing it", {}, {}, {}, {}},
      {"deprioritize", false, nullptr, false, false, nullptr, nullptr},
      {"deprioritize", true, nullptr, true, false, nullptr, "2025-03-04"},
      {"today", false, nullptr, false, false, "2025-03-05", nullptr},
      {"today", true, "Reopen this task before planning it", {}, {}, {}, {}},
      {"tomorrow", false, nullptr, false, false, "2025-03-06", nullptr},
      {"tomorrow", true, "Reopen this task before planning it", {}, {}, {}, {}},
      {"unplan", false, nullptr, false, false, nullptr, nullptr},
      {"unplan", true, nullptr, true, false, nullptr, "2025-03-04"},
  };
  // Made and finished on the evening of 4 March (after midnight, before 04:00).
  for (const auto& c : cases) call("work_task_create", task(std::string(c.action) + (c.done_first ? " done" : "")));
  // At 01:30 on 5 March the business day is still the 4th, so the tasks get 4 March as their
  // created day and, in the run below, as their completed day.
  auto made = run("2025-03-05T01:30:00");
  for (size_t i = 0; i < std::size(cases); ++i) {
    if (cases[i].done_first) call("work_task_action", {{"id", made[i]["id"]}, {"version", 1}, {"action", "complete"}});
  }
  // These replies are not looked at. The run is needed so that the finished tasks stand at version
  // 2 before the actions are sent.
  run("2025-03-05T01:30:00");
  // Two calls per case: first one with a version that is too low by one, then the right one. The
  // stale call must leave the task unchanged, or the second would fail. For a finished task,
  // "prioritize" with the old version answers stale, so the version is checked before the state.
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int version = cases[i].done_first ? 2 : 1;
    call("work_task_action", {{"id", made[i]["id"]}, {"version", version - 1}, {"action", cases[i].action}});
    call("work_task_action", {{"id", made[i]["id"]}, {"version", version}, {"action", cases[i].action}});
  }
  // Now it is business day 5 March. Completing an open task records the 5th, while completing one
  // that was already finished keeps the 4th. "tomorrow" plans for the 6th.
  auto r = run("2025-03-05T10:00:00");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.action) + (c.done_first ? " on a done task" : " on an open task"));
    // Case i owns replies 2i and 2i + 1, the stale call and then the real one.
    const Reply& stale = r[2 * i];
    const Reply& reply = r[2 * i + 1];
    EXPECT_EQ(stale.error, kStale);
    EXPECT_EQ(stale.changes(), kNone);
    if (c.error) {
      EXPECT_EQ(reply.error, c.error);
      EXPECT_EQ(reply.changes(), kNone);
      continue;
    }
    ASSERT_FALSE(reply.failed) << reply.error;
    EXPECT_EQ(reply.changes(), kWork);
    const bool deleted = std::string(c.action) == "delete";
    // A delete answers the version it was sent. Other successful actions add one, even when
    // nothing visible changes: reopening an open task takes it from 1 to 2.
    const int version = (c.done_first ? 2 : 1) + (deleted ? 0 : 1);
    EXPECT_EQ(reply["version"], version);
    EXPECT_EQ(reply["completed"], c.completed);
    EXPECT_EQ(reply["priority"], c.priority);
    EXPECT_EQ(reply["plannedFor"], c.planned);
    EXPECT_EQ(reply["completedOn"], c.completed_on);
    EXPECT_EQ(reply["createdDay"], "2025-03-04");
  }
  // A second delete of the same task finds nothing; the answered version
  // carries the next action.
  call("work_task_action", {{"id", made[4]["id"]}, {"version", 1}, {"action", "delete"}});
  // Indexes refer to the order of `cases`: 4 is the open task deleted above, and 6 the open task
  // starred above, now at version 2. Adding a case before them shifts both.
  call("work_task_action", {{"id", made[6]["id"]}, {"version", 2}, {"action", "deprioritize"}});
  // For a task id that does not exist, "not found" is expected and not the stale refusal.
  call("work_task_action", {{"id", "nothing"}, {"version", 0}, {"action", "complete"}});
  auto again = run();
  EXPECT_EQ(again[0].error, "not found");
  EXPECT_EQ(again[1]["version"], 3);
  EXPECT_EQ(again[2].error, "not found");
}

// The failing updates carry several faults at once, and the message shows which check came first.
// Going down the list, one fault is removed at a time until the last update succeeds.
TEST_F(WorkHarness, TaskChecksRunInOrderTextNotFoundThenVersion) {
  call("work_project_create", {{"name", "P"}});
  auto p = run();
  call("work_task_create", task("t", false, p[0]["id"]));
  auto t = run();
  const json id = t[0]["id"];
  // The task was made inside this project and is detached by the delete. Its version remains 1,
  // which the last update relies on.
  call("work_project_delete", {{"id", p[0]["id"]}, {"version", 1}});
  call("work_task_update", {{"id", "gone"}, {"version", 9}, {"input", {{"text", "  "}, {"priority", false}}}});
  call("work_task_update", {{"id", "gone"}, {"version", 9}, {"input", {{"text", "ok"}, {"priority", false}}}});
  // The task exists, but both its project and its version are wrong. "not found" is expected, so
  // the project is looked up before the version is compared.
  call("work_task_update", {{"id", id}, {"version", 9}, {"input", {{"text", "ok"}, {"projectId", "nope"}, {"priority", false}}}});
  call("work_task_update", {{"id", id}, {"version", 9}, {"input", {{"text", "ok"}, {"priority", false}}}});
  call("work_task_update",
       {{"id", id}, {"version", 1}, {"input", {{"text", " kept "}, {"priority", false}, {"today", true}}}});
  auto r = run();
  EXPECT_EQ(r[1].error, "Enter some text first");
  EXPECT_EQ(r[2].error, "not found");
  EXPECT_EQ(r[3].error, "not found");
  EXPECT_EQ(r[4].error, kStale);
  EXPECT_EQ(r[5]["text"], "kept");
  EXPECT_EQ(r[5]["plannedFor"], nullptr);  // `today` only counts when creating
  EXPECT_EQ(r[5]["version"], 2);
}

// The 120 tasks are stamped one second apart, from 10:00:00 for task 0 to 10:01:59 for task 119,
// which makes newest first an exact order. Task 3 alone is starred.
TEST_F(WorkHarness, SnapshotPagesOneHundredAndTwentyTasks) {
  std::string sql = "BEGIN;";
  for (int i = 0; i < 120; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "2025-03-01T10:%02d:%02d.000Z", i / 60, i % 60);
    // Numbering from 1000 gives all ids four digits, so comparing them as text follows their
    // numbers. The delete further down depends on that.
    sql += "INSERT INTO work_tasks (id, text, priority, created_at, updated_at, created_day) VALUES ('t" +
           std::to_string(1000 + i) + "', 'task " + std::to_string(i) + "', " + (i == 3 ? "1" : "0") + ", '" + stamp +
           "', '" + stamp + "', '2025-03-01');";
  }
  seed(sql + "COMMIT;");
  call("work_snapshot", snapshot_args(nullptr, false, 75));
  call("work_snapshot", snapshot_args(nullptr, false, 1000));
  call("work_snapshot", snapshot_args(nullptr, false, 4294967295u));
  call("work_snapshot", snapshot_args(nullptr, false, 0));
  call("work_snapshot", snapshot_args(nullptr, true, 200));
  auto r = run();
  // 75 is rounded down to the page starting at 50. Requests for 1000 and for the largest 32-bit
  // value both land on the last page, which starts at 100 and holds the remaining 20 tasks.
  EXPECT_EQ(r[0]["offset"], 50);
  EXPECT_EQ(r[0]["tasks"].size(), 50u);
  EXPECT_EQ(r[0]["total"], 120);
  EXPECT_EQ(r[1]["offset"], 100);
  EXPECT_EQ(r[1]["tasks"].size(), 20u);
  EXPECT_EQ(r[2]["offset"], 100);
  // The starred task first although it changed long ago, then newest first.
  EXPECT_EQ(r[3]["tasks"][0]["text"], "task 3");
  EXPECT_EQ(r[3]["tasks"][1]["text"], "task 119");
  // Last row of the last page, position 119 in the whole list: the oldest task.
  EXPECT_EQ(r[1]["tasks"][19]["text"], "task 0");
  // No finished tasks: offset 0 even for a request far beyond the end.
  EXPECT_EQ(r[4]["total"], 0);
  EXPECT_EQ(r[4]["offset"], 0);
  EXPECT_EQ(r[4]["tasks"].size(), 0u);
  for (const auto& reply : r) EXPECT_EQ(reply.changes(), kNone);

  // Removes t1100 to t1119, leaving exactly 100 tasks. Offset 100 was a valid page before and is
  // now one past the end, so the answer steps back to 50 with a full page instead of an empty one.
  seed("DELETE FROM work_tasks WHERE id >= 't1100'");
  call("work_snapshot", snapshot_args(nullptr, false, 100));
  auto hundred = run();
  EXPECT_EQ(hundred[0]["total"], 100);
  EXPECT_EQ(hundred[0]["offset"], 50);
  EXPECT_EQ(hundred[0]["tasks"].size(), 50u);
}

// Plain byte order would put both capitalised names first and give p1, p0, p2, p3. Ignoring case
// keeps the two alphas together ahead of the two betas, and the rows are seeded in an order that
// differs from the expected one.
TEST_F(WorkHarness, ProjectsAreOrderedWithoutRegardToCase) {
  seed(
      "INSERT INTO work_projects (id, name, created_at, updated_at) VALUES "
      "('p3', 'beta', 'x', 'x'), ('p2', 'alpha', 'x', 'x'), ('p1', 'Alpha', 'x', 'x'), ('p0', 'Beta', 'x', 'x')");
  call("work_snapshot", json{{"completed", false}, {"offset", 0}});
  auto r = run();
  std::vector<std::string> order;
  for (const auto& p : r[0]["projects"]) order.push_back(p["id"]);
  EXPECT_EQ(order, (std::vector<std::string>{"p1", "p2", "p0", "p3"}));
}

// The snapshot reports the session that has no end, together with its task. Completing the task
// leaves it attached to the session, while deleting it clears the link and the session runs on.
TEST_F(WorkHarness, FocusTaskThatIsFinishedOrDeleted) {
  call("work_task_create", task("focus me"));
  call("work_task_create", task("drop me"));
  auto t = run();
  // The session is written directly with SQL, so the task has to be created in an earlier run to
  // have an id to refer to.
  seed("INSERT INTO focus_sessions (id, started_at, planned_minutes, task_id, created_at, updated_at) VALUES "
       "('f1', '2025-03-05T09:50:00.000Z', 25, '" + t[0]["id"].get<std::string>() + "', 'x', 'x')");
  call("work_snapshot", snapshot_args());
  call("work_task_action", {{"id", t[0]["id"]}, {"version", 1}, {"action", "complete"}});
  call("work_snapshot", snapshot_args());
  auto r = run();
  EXPECT_EQ(r[0]["focus"], OJson::parse(R"({"id":"f1","startedAt":"2025-03-05T09:50:00.000Z","plannedMinutes":25,"taskId":")" +
                                        t[0]["id"].get<std::string>() + "\"}"));
  EXPECT_EQ(r[0]["focusTask"]["text"], "focus me");
  EXPECT_EQ(r[2]["focusTask"]["completed"], true);

  // f1 is ended first, which leaves f2 as the one session still open. The outcome is set along
  // with the end.
  seed("UPDATE focus_sessions SET ended_at = 'x', outcome = 'stopped';"
       "INSERT INTO focus_sessions (id, started_at, planned_minutes, task_id, created_at, updated_at) VALUES "
       "('f2', '2025-03-05T09:55:00.000Z', 25, '" + t[1]["id"].get<std::string>() + "', 'x', 'x')");
  call("work_task_action", {{"id", t[1]["id"]}, {"version", 1}, {"action", "delete"}});
  call("work_snapshot", snapshot_args());
  auto d = run();
  EXPECT_EQ(d[1]["focus"]["id"], "f2");
  // The session still appears after its task was deleted, with a null task id rather than one that
  // points at a deleted task.
  EXPECT_EQ(d[1]["focus"]["taskId"], nullptr);
  EXPECT_EQ(d[1]["focusTask"], nullptr);

  // With f2 ended as well no session is open, and `focus` is answered as null.
  seed("UPDATE focus_sessions SET ended_at = 'x', outcome = 'finished'");
  call("work_snapshot", snapshot_args());
  EXPECT_EQ(run()[0]["focus"], nullptr);
}

}  // namespace
}  // namespace nilora::testing
