// The crash loop: a nilora-harness makes random valid writes and is killed
// with SIGKILL at a random moment; after every kill the database must pass
// its integrity check, hold every acknowledged write (and nothing deleted may
// come back), and a new harness must start on the same folder. Some rounds
// kill the harness while it migrates a new file, or while it makes the daily
// backup of a large one.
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

// What is stored, in the model's own terms.
std::map<std::string, json> stored_entities(const fs::path& file) {
  std::map<std::string, json> out;
  auto c = sql::Connection::open(file);
  if (!c) return out;
  auto st = c->prepare(
      "SELECT id, text, status, list_cleared, "
      "(SELECT count(*) FROM reminder_events e WHERE e.reminder_id = r.id AND e.kind = 'snoozed'), "
      "(SELECT count(*) FROM reminder_events e WHERE e.reminder_id = r.id AND e.kind = 'skipped') "
      "FROM reminders r WHERE deleted_at IS NULL");
  while (st && st->step().value_or(false)) {
    out["reminder:" + st->text(0)] = detail::reminder_entity(st->text(1), st->text(2), static_cast<int>(st->int64(3)),
                                                             static_cast<int>(st->int64(4)),
                                                             static_cast<int>(st->int64(5)));
  }
  auto prefs = c->prepare("SELECT key, value FROM preferences WHERE deleted_at IS NULL");
  while (prefs && prefs->step().value_or(false)) out["pref:" + prefs->text(0)] = json::parse(prefs->text(1), nullptr, false);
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

// One round of writes cut off by a kill; answers false when the harness ended
// on its own (a start-up failure or a crash of its own).
void write_round(const Options& o, int round, Rng& rng, Model& model, Figures& fig, const fs::path& data,
                 const fs::path& docs) {
  // One kill in five lands during start-up, the rest while writes go on;
  // start-up takes what the machine makes of it, so its length is measured.
  const int startup = static_cast<int>(fig.startup_ms);
  const int delay = rng() % 5 == 0 ? static_cast<int>(rng() % static_cast<uint64_t>(startup + 1))
                                   : startup + static_cast<int>(rng() % 400);
  std::optional<std::pair<const WriteCommand*, json>> in_flight;
  bool answered_any = false;
  {
    const auto began = std::chrono::steady_clock::now();
    Child child(harness_args(o, data, docs));
    if (!child.started()) fault(round, "cannot start the harness");
    Killer killer(child.pid(), delay);
    for (;;) {
      const WriteCommand& cmd = pick_command(rng);
      auto args = cmd.make(model, rng);
      if (!args) continue;
      in_flight = {&cmd, *args};
      if (!child.send(json{{"call", cmd.name}, {"args", *args}}.dump())) break;
      auto line = child.read_answer(60000);
      if (!line) break;
      json answer = json::parse(*line, nullptr, false);
      if (!answer.is_object()) fault(round, "not a JSON answer: " + *line);
      if (!answered_any) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
        fig.startup_ms = 0.8 * fig.startup_ms + 0.2 * ms;
      }
      answered_any = true;
      in_flight.reset();
      if (answer.contains("ok")) {
        cmd.apply(model, *args, answer["ok"]);
        ++fig.acknowledged;
      } else {
        ++fig.refused;
        if (std::string(cmd.name) != "reminder_undo_complete" && std::string(cmd.name) != "reminder_complete")
          fault(round, std::string(cmd.name) + " " + args->dump() + " refused: " + answer.dump());
      }
    }
    child.wait_exit();
    if (!killer.fired()) fault(round, "the harness ended before it was killed: " + child.error_text());
  }
  if (!answered_any) ++fig.killed_in_startup;

  const fs::path file = data / "quillmate.sqlite3";
  if (fs::exists(file)) {
    if (auto r = integrity(file); r != "ok") fault(round, "integrity_check: " + r);
  }
  const auto stored = stored_entities(file);
  // A call cut off by the kill may or may not have landed.
  Model after = model;
  if (in_flight) {
    ++fig.cut_off;
    in_flight->first->apply(after, in_flight->second, nullptr);
  }
  for (auto& [key, want] : model.entities) {
    const json have = value_of(stored, key);
    if (have == want) continue;
    if (in_flight && have == value_of(after.entities, key)) {
      want = have;
      continue;
    }
    fault(round, key + ": stored " + have.dump() + ", acknowledged " + want.dump());
  }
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
  const auto stored = stored_entities(file);
  for (const auto& [key, want] : model.entities) {
    if (value_of(stored, key) != want) fault(round, key + " changed by a kill during the backup");
  }
  ++fig.backup_rounds;
}

int run(const Options& o) {
  Rng rng(o.seed);
  Model model;
  Figures fig;
  const fs::path data = o.dir / "data", docs = o.dir / "docs";
  fs::create_directories(docs);
  const auto started = std::chrono::steady_clock::now();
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
      "by the kill, %d kills before the first answer, %d kills in the migrations, %d in the backup; %zu rows and "
      "settings checked, %zu checked absent; every check held\n",
      fig.rounds, static_cast<unsigned long long>(o.seed), secs, static_cast<long long>(fig.acknowledged),
      static_cast<long long>(fig.refused), static_cast<long long>(fig.cut_off), fig.killed_in_startup,
      fig.migration_rounds, fig.backup_rounds, live, gone);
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
