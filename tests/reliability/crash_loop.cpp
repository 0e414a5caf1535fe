// The crash loop: a nilora-harness makes random valid writes of every
// feature (reminders, settings, notes and sticky places, projects, tasks and
// the day's plan, focus sessions, break answers and break settings, the
// profile, quiet mode and pauses) and is killed with SIGKILL at a random
// moment. After every kill the database must pass its integrity check and
// hold every acknowledged write, and nothing else: nothing deleted comes back,
// and the call the kill cut off is stored whole or not at all. A new harness
// must start on the same folder, without the quiet mode or pause of the last
// run. Some rounds kill the harness while it migrates a new file, or while it
// makes the daily backup of a large one.
//
//   nilora-crash-loop --harness PATH [--rounds N] [--seed S] [--dir DIR] [--quiet]
//
// Exits 0 when every round held, 1 at the first round that did not.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>

#include "child_process.h"
#include "clock/clock.h"
#include "storage/sqlite.h"
#include "write_commands.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;

struct Options {
  std::string harness;
  int rounds = 50;
  uint64_t seed = 1;
  fs::path dir;
  bool quiet = false;
};

struct Figures {
  int rounds = 0;
  int64_t acknowledged = 0;
  std::map<std::string, int64_t> acknowledged_by_command;
  std::map<std::string, int64_t> checked_by_kind;  // stored entities compared after a kill, by kind
  int restarts_checked = 0;  // first answers of a new run that showed no quiet mode or pause
  int64_t refused = 0;
  int64_t cut_off = 0;  // a write sent but not answered when the kill came
  int killed_in_startup = 0;
  int migration_rounds = 0;
  int backup_rounds = 0;
  double startup_ms = 150;  // a running mean of the time to the first answer
};

[[noreturn]] void fault(int round, const std::string& what) {
  std::fprintf(stderr, "crash loop: round %d: %s\n", round, what.c_str());
  std::exit(1);
}

std::string integrity(const fs::path& file) {
  auto c = sql::Connection::open(file);
  if (!c) return "cannot open: " + c.error().message();
  auto st = c->prepare("PRAGMA integrity_check");
  if (!st) return st.error().message();
  std::string all;
  while (st->step().value_or(false)) all += (all.empty() ? "" : "; ") + st->text(0);
  return all;
}

// What is stored, in the model's own terms: one reader per table.
using Stored = std::map<std::string, json>;

json column(const sql::Statement& st, int i) {
  switch (sqlite3_column_type(st.handle(), i)) {
    case SQLITE_NULL: return nullptr;
    case SQLITE_INTEGER: return st.int64(i);
    default: return st.text(i);
  }
}
json flag(const sql::Statement& st, int i) { return st.int64(i) != 0; }

// Runs `sql` and hands every row to `row`.
void each_row(sql::Connection& c, const char* sql, const std::function<void(const sql::Statement&)>& row) {
  auto st = c.prepare(sql);
  if (!st) {
    std::fprintf(stderr, "crash loop: %s: %s\n", sql, st.error().message().c_str());
    std::exit(1);
  }
  while (st->step().value_or(false)) row(*st);
}

Stored stored_entities(const fs::path& file) {
  Stored out;
  auto c = sql::Connection::open(file);
  if (!c) return out;
  each_row(*c,
           "SELECT id, text, status, list_cleared, "
           "(SELECT count(*) FROM reminder_events e WHERE e.reminder_id = r.id AND e.kind = 'snoozed'), "
           "(SELECT count(*) FROM reminder_events e WHERE e.reminder_id = r.id AND e.kind = 'skipped') "
           "FROM reminders r WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["reminder:" + st.text(0)] =
                 detail::reminder_entity(st.text(1), st.text(2), static_cast<int>(st.int64(3)),
                                         static_cast<int>(st.int64(4)), static_cast<int>(st.int64(5)));
           });
  each_row(*c, "SELECT key, value FROM preferences WHERE deleted_at IS NULL", [&](const sql::Statement& st) {
    out["pref:" + st.text(0)] = json::parse(st.text(1), nullptr, false);
  });
  each_row(*c,
           "SELECT id, title, text, color, pinned, project_id, sticky, sticky_on_top, sticky_collapsed, version, "
           "sticky_x, sticky_y, sticky_w, sticky_h FROM notes WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["note:" + st.text(0)] = {
                 {"title", st.text(1)},     {"text", st.text(2)},      {"color", st.text(3)},
                 {"pinned", flag(st, 4)},   {"projectId", column(st, 5)}, {"sticky", flag(st, 6)},
                 {"onTop", flag(st, 7)},    {"collapsed", flag(st, 8)}, {"version", st.int64(9)},
                 {"place", json::array({column(st, 10), column(st, 11), column(st, 12), column(st, 13)})}};
           });
  each_row(*c, "SELECT id, name, checkpoint, next_step, version FROM work_projects WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["project:" + st.text(0)] = {
                 {"name", st.text(1)}, {"checkpoint", st.text(2)}, {"nextStep", st.text(3)}, {"version", st.int64(4)}};
           });
  each_row(*c,
           "SELECT id, text, project_id, completed, priority, version, planned_for, completed_on FROM work_tasks "
           "WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["task:" + st.text(0)] = {{"text", st.text(1)},          {"projectId", column(st, 2)},
                                          {"completed", flag(st, 3)},     {"priority", flag(st, 4)},
                                          {"version", st.int64(5)},       {"plannedFor", column(st, 6)},
                                          {"completedOn", column(st, 7)}};
           });
  each_row(*c, "SELECT day, goal, reflection, next_step, reviewed, version FROM daily_plans WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["plan:" + st.text(0)] = {{"goal", st.text(1)},
                                          {"reflection", st.text(2)},
                                          {"nextStep", st.text(3)},
                                          {"reviewed", flag(st, 4)},
                                          {"version", st.int64(5)}};
           });
  each_row(*c, "SELECT id, planned_minutes, task_id, outcome FROM focus_sessions WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["focus:" + st.text(0)] = {{"minutes", st.int64(1)}, {"taskId", column(st, 2)}, {"outcome", column(st, 3)}};
           });
  each_row(*c,
           "SELECT id, kind, choice, pending_cleared_at IS NOT NULL, recovery_started_at IS NOT NULL, shown_at "
           "FROM wellbeing_events WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["break:" + st.text(0)] = {{"kind", st.text(1)},      {"choice", column(st, 2)},
                                           {"cleared", flag(st, 3)},  {"recovery", flag(st, 4)},
                                           {"shownAt", st.text(5)}};
           });
  each_row(*c,
           "SELECT kind, enabled, interval_minutes, timer_seconds FROM wellbeing_settings WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["nudge:" + st.text(0)] = {
                 {"enabled", flag(st, 1)}, {"intervalMinutes", st.int64(2)}, {"timerSeconds", st.int64(3)}};
           });
  // Without a row the profile is the default one (the next start makes the row).
  out["profile"] = {{"personality", "buddy"}, {"chattiness", "normal"}};
  each_row(*c, "SELECT personality, chattiness FROM pet_progress WHERE deleted_at IS NULL",
           [&](const sql::Statement& st) {
             out["profile"] = {{"personality", st.text(0)}, {"chattiness", st.text(1)}};
           });
  return out;
}

json value_of(const std::map<std::string, json>& m, const std::string& key) {
  auto it = m.find(key);
  return it == m.end() ? json(nullptr) : it->second;
}

std::vector<std::string> harness_args(const Options& o, const fs::path& data, const fs::path& docs) {
  return {o.harness, "--data-dir", data.string(), "--documents-dir", docs.string(), "--now", "2025-01-06T09:00:00"};
}

const WriteCommand& pick_command(Rng& rng) {
  const auto& table = write_commands();
  int total = 0;
  for (const auto& c : table) total += c.weight;
  // Delete-all is rare: it empties the model the loop checks against.
  if (rng() % 1500 == 0) return table.back();
  int r = static_cast<int>(rng() % static_cast<uint64_t>(total));
  for (const auto& c : table) {
    if (r < c.weight) return c;
    r -= c.weight;
  }
  return table.front();
}

class Killer {
 public:
  Killer(pid_t pid, int delay_ms)
      : thread_([this, pid, delay_ms] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
          while (!cancelled_ && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::microseconds(200));
          fired_ = true;
          ::kill(pid, SIGKILL);
        }) {}
  ~Killer() {
    cancelled_ = true;
    thread_.join();
  }
  bool fired() const { return fired_; }

 private:
  std::atomic<bool> cancelled_{false}, fired_{false};
  std::thread thread_;
};

// A request answered within a round: its answer, or nullopt once the harness
// is gone (killed).
std::optional<json> ask(Child& child, int round, const json& request) {
  if (!child.send(request.dump())) return std::nullopt;
  auto line = child.read_answer(60000);
  if (!line) return std::nullopt;
  json answer = json::parse(*line, nullptr, false);
  if (!answer.is_object()) fault(round, "not a JSON answer: " + *line);
  return answer;
}

// Whether `stored` is exactly `m`: every entity it names as it says, and no
// other row but the fresh ones of a cut-off call, all of them. The first
// difference, or "".
std::string difference(const Model& m, const Stored& stored) {
  for (const auto& [key, want] : m.entities) {
    const json have = value_of(stored, key);
    if (have != want) return key + ": stored " + have.dump() + ", expected " + want.dump();
  }
  std::vector<std::pair<std::string, json>> extra;
  for (const auto& [key, have] : stored) {
    if (m.entities.contains(key)) continue;
    extra.emplace_back(key.substr(0, key.find(':') + 1), have);
  }
  std::vector<std::pair<std::string, json>> fresh = m.fresh;
  for (const auto& row : extra) {
    auto it = std::find(fresh.begin(), fresh.end(), row);
    if (it == fresh.end()) return "a row no write made: " + row.first + " " + row.second.dump();
    fresh.erase(it);
  }
  if (!fresh.empty() && !extra.empty()) return "only part of a cut-off call's rows: " + fresh.front().second.dump() + " is missing";
  if (!fresh.empty()) return "missing the new row " + fresh.front().second.dump();
  return "";
}

// What the kill left becomes the model: the acknowledged writes, and the
// cut-off call whole or not at all.
void adopt(Model& model, const Stored& stored) {
  for (auto& [key, value] : model.entities) value = value_of(stored, key);
  for (const auto& [key, value] : stored) model.entities[key] = value;
  model.fresh.clear();
}

// Check-ins as the scheduler shows them, put into the file between rounds so
// that the break answers have something to answer.
void show_check_ins(int round, Rng& rng, Model& model, const fs::path& file) {
  const size_t open = model.live_where("break:", [](const json& b) { return b["choice"].is_null() && b["recovery"] == false; }).size();
  if (open >= 4 || !fs::exists(file)) return;
  auto c = sql::Connection::open(file);
  if (!c) fault(round, c.error().message());
  for (int i = 0; i < 4; ++i) {
    // A new millisecond of 5 January for each, so that "newest" is never a tie.
    const int s = ++model.serial;
    char shown[32];
    std::snprintf(shown, sizeof shown, "2025-01-05T%02d:%02d:%02d.%03dZ", (s / 3'600'000) % 24, (s / 60'000) % 60,
                  (s / 1000) % 60, s % 1000);
    const std::string id = new_id();
    const char* kind = detail::kBreakKinds[rng() % 5];
    auto r = c->execute("INSERT INTO wellbeing_events (id, kind, shown_at, created_at, updated_at) VALUES (?1, ?2, ?3, ?3, ?3)",
                        id, std::string(kind), std::string(shown));
    if (!r) fault(round, "cannot show a check-in: " + r.error().message());
    model.entities["break:" + id] = {{"kind", kind}, {"choice", nullptr}, {"cleared", false}, {"recovery", false},
                                     {"shownAt", shown}};
  }
}

// One round of writes cut off by a kill.
void write_round(const Options& o, int round, Rng& rng, Model& model, Figures& fig, const fs::path& data,
                 const fs::path& docs) {
  show_check_ins(round, rng, model, data / "quillmate.sqlite3");
  // One kill in five lands during start-up, the rest while writes go on;
  // start-up takes what the machine makes of it, so its length is measured.
  const int startup = static_cast<int>(fig.startup_ms);
  const int delay = rng() % 5 == 0 ? static_cast<int>(rng() % static_cast<uint64_t>(startup + 1))
                                   : startup + static_cast<int>(rng() % 400);
  std::optional<std::pair<const WriteCommand*, Call>> in_flight;
  bool answered_any = false;
  {
    const auto began = std::chrono::steady_clock::now();
    Child child(harness_args(o, data, docs));
    if (!child.started()) fault(round, "cannot start the harness");
    Killer killer(child.pid(), delay);
    // A new run starts without the last one's quiet mode or pause.
    if (auto first = ask(child, round, json{{"call", "quiet_get"}, {"args", json::object()}})) {
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
      fig.startup_ms = 0.8 * fig.startup_ms + 0.2 * ms;
      answered_any = true;
      if ((*first)["ok"] != quiet_at_start()) fault(round, "a new run starts with " + first->dump());
      ++fig.restarts_checked;
      model.quiet = quiet_at_start();
      for (;;) {
        const WriteCommand& cmd = pick_command(rng);
        auto call = cmd.make(model, rng);
        if (!call) continue;
        in_flight = {&cmd, *call};
        bool gone = false;
        for (const json& request : call->before) {
          auto answer = ask(child, round, request);
          if (!answer) {
            gone = true;
            break;
          }
          if (!answer->contains("ok")) fault(round, request.dump() + " refused: " + answer->dump());
        }
        if (gone) break;
        auto answer = ask(child, round, json{{"call", cmd.name}, {"args", call->args}});
        if (!answer) break;
        in_flight.reset();
        if (answer->contains("ok")) {
          if (cmd.check) {
            if (auto wrong = cmd.check(model, (*answer)["ok"]); !wrong.empty()) fault(round, wrong);
          }
          cmd.apply(model, *call, (*answer)["ok"]);
          ++fig.acknowledged;
          ++fig.acknowledged_by_command[cmd.name];
        } else {
          ++fig.refused;
          if (std::string(cmd.name) != "reminder_undo_complete" && std::string(cmd.name) != "reminder_complete")
            fault(round, std::string(cmd.name) + " " + call->args.dump() + " refused: " + answer->dump());
        }
      }
    }
    child.wait_exit();
    if (!killer.fired()) fault(round, "the harness ended before it was killed: " + child.error_text());
  }
  if (!answered_any) {
    ++fig.killed_in_startup;
    // A kill meant for the writes that came before the first answer: start-up
    // takes longer than measured so far (a busy machine).
    if (delay >= startup) fig.startup_ms *= 1.25;
  }

  const fs::path file = data / "quillmate.sqlite3";
  if (fs::exists(file)) {
    if (auto r = integrity(file); r != "ok") fault(round, "integrity_check: " + r);
  }
  const Stored stored = stored_entities(file);
  for (const auto& [key, value] : model.entities) ++fig.checked_by_kind[key.substr(0, key.find(':'))];
  // A call cut off by the kill may or may not have landed, but whole.
  const std::string as_acknowledged = difference(model, stored);
  if (!as_acknowledged.empty()) {
    if (!in_flight) fault(round, as_acknowledged);
    ++fig.cut_off;
    Model after = model;
    in_flight->first->apply(after, in_flight->second, nullptr);
    if (const std::string as_cut_off = difference(after, stored); !as_cut_off.empty())
      fault(round, as_acknowledged + "; nor is it what " + in_flight->first->name + " " + in_flight->second.args.dump() +
                       " would leave: " + as_cut_off);
  } else if (in_flight) {
    ++fig.cut_off;
  }
  adopt(model, stored);
}

// Kills the harness while it migrates a new file; the next start finishes.
void migration_round(const Options& o, int round, Rng& rng, Figures& fig) {
  const fs::path data = o.dir / "fresh", docs = o.dir / "docs";
  fs::remove_all(data);
  {
    Child child(harness_args(o, data, docs));
    Killer killer(child.pid(), static_cast<int>(rng() % 60));
    child.wait_exit();
  }
  const fs::path file = data / "quillmate.sqlite3";
  if (fs::exists(file)) {
    if (auto r = integrity(file); r != "ok") fault(round, "integrity_check after a kill in the migrations: " + r);
  }
  Child child(harness_args(o, data, docs));
  child.send(R"({"call":"db_status","args":{}})");
  auto line = child.read_line(60000);
  if (line != R"({"ok":{"schemaVersion":19}})")
    fault(round, "after a kill in the migrations: " + line.value_or("no answer") + " " + child.error_text());
  child.finish();
  ++fig.migration_rounds;
}

// Kills the harness while it makes today's backup of a large file.
void backup_round(const Options& o, int round, Rng& rng, Model& model, Figures& fig, const fs::path& data,
                  const fs::path& docs) {
  const fs::path file = data / "quillmate.sqlite3";
  {
    auto c = sql::Connection::open(file);
    if (!c) fault(round, c.error().message());
    (void)c->exec_batch(
        "CREATE TABLE IF NOT EXISTS crash_loop_ballast (b BLOB);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 24) "
        "INSERT INTO crash_loop_ballast SELECT randomblob(1048576) FROM n "
        "WHERE (SELECT count(*) FROM crash_loop_ballast) = 0;");
  }
  const fs::path backups = data / "backups";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(backups, ec)) fs::remove(e.path(), ec);
  {
    Child child(harness_args(o, data, docs));
    Killer killer(child.pid(), static_cast<int>(rng() % 250));
    child.wait_exit();
  }
  if (auto r = integrity(file); r != "ok") fault(round, "integrity_check after a kill in the backup: " + r);
  for (const auto& e : fs::directory_iterator(backups, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.ends_with(".sqlite3")) continue;  // an unfinished copy keeps its pending name
    if (auto r = integrity(e.path()); r != "ok") fault(round, "backup " + name + ": " + r);
  }
  if (auto d = difference(model, stored_entities(file)); !d.empty())
    fault(round, "changed by a kill during the backup: " + d);
  ++fig.backup_rounds;
}

int run(const Options& o) {
  Rng rng(o.seed);
  Model model;
  Figures fig;
  const fs::path data = o.dir / "data", docs = o.dir / "docs";
  fs::create_directories(docs);
  const auto started = std::chrono::steady_clock::now();
  {
    // The rows a new file starts with (the break settings, the profile) are
    // the model's first state.
    // Its length is the first measure of a start-up on this machine.
    const auto began = std::chrono::steady_clock::now();
    Child child(harness_args(o, data, docs));
    child.send(R"({"call":"db_status","args":{}})");
    if (!child.read_line(60000)) fault(0, "no first start: " + child.error_text());
    fig.startup_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    child.finish();
    adopt(model, stored_entities(data / "quillmate.sqlite3"));
  }
  for (int round = 1; round <= o.rounds; ++round) {
    if (round % 25 == 0) {
      migration_round(o, round, rng, fig);
    } else if (round % 25 == 12 && fs::exists(data / "quillmate.sqlite3")) {
      backup_round(o, round, rng, model, fig, data, docs);
    } else {
      write_round(o, round, rng, model, fig, data, docs);
    }
    fig.rounds = round;
    if (!o.quiet && round % 50 == 0)
      std::fprintf(stderr, "crash loop: %d rounds, %lld writes acknowledged\n", round,
                   static_cast<long long>(fig.acknowledged));
  }
  // The last word: a clean start on what the kills left.
  Child child(harness_args(o, data, docs));
  child.send(R"({"call":"db_status","args":{}})");
  if (child.read_line(60000) != R"({"ok":{"schemaVersion":19}})") fault(o.rounds, "no clean start at the end");
  child.finish();

  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  size_t live = 0, gone = 0;
  for (const auto& [key, value] : model.entities) (value.is_null() ? gone : live)++;
  std::printf(
      "crash loop: %d rounds (seed %llu) in %.1f s: %lld writes acknowledged, %lld refused as expected, %lld cut off "
      "by the kill, %d kills before the first answer, %d kills in the migrations, %d in the backup, %d new runs "
      "checked for no quiet mode or pause; %zu rows and settings checked at the end, %zu checked absent; every check "
      "held\n",
      fig.rounds, static_cast<unsigned long long>(o.seed), secs, static_cast<long long>(fig.acknowledged),
      static_cast<long long>(fig.refused), static_cast<long long>(fig.cut_off), fig.killed_in_startup,
      fig.migration_rounds, fig.backup_rounds, fig.restarts_checked, live, gone);
  if (!o.quiet) {
    std::printf("acknowledged writes by command:");
    for (const auto& [name, n] : fig.acknowledged_by_command) std::printf(" %s %lld;", name.c_str(), static_cast<long long>(n));
    std::printf("\nstored entities compared after the kills, by kind:");
    for (const auto& [kind, n] : fig.checked_by_kind) std::printf(" %s %lld;", kind.c_str(), static_cast<long long>(n));
    std::printf("\n");
  }
  return 0;
}

}  // namespace
}  // namespace nilora::reliability

int main(int argc, char** argv) {
  using namespace nilora::reliability;
  Options o;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--harness" && v) o.harness = argv[++i];
    else if (a == "--rounds" && v) o.rounds = std::atoi(argv[++i]);
    else if (a == "--seed" && v) o.seed = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--dir" && v) o.dir = argv[++i], keep = true;
    else if (a == "--quiet") o.quiet = true;
    else {
      std::fprintf(stderr, "usage: nilora-crash-loop --harness PATH [--rounds N] [--seed S] [--dir DIR] [--quiet]\n");
      return 2;
    }
  }
  if (o.harness.empty() || o.rounds < 1) {
    std::fprintf(stderr, "nilora-crash-loop: --harness is required and --rounds must be positive\n");
    return 2;
  }
  if (o.dir.empty()) o.dir = std::filesystem::temp_directory_path() / ("nilora-crash-loop-" + nilora::new_id());
  std::filesystem::remove_all(o.dir);
  std::filesystem::create_directories(o.dir);
  const int status = run(o);
  if (!keep) std::filesystem::remove_all(o.dir);
  return status;
}
