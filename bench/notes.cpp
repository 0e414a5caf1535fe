// The note list and note reads on a large store: 10,000 notes with texts of
// 100 to 8,000 characters (most short, about 12 MB in all), 5 % pinned, half
// of them in one of 20 projects, a third without a title.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "clock/clock.h"
#include "notes/list.h"
#include "notes/note.h"
#include "storage/database.h"
#include "storage/migrations.h"

namespace nilora {
namespace {

// All benchmarks read one Store, which store() builds on first use and which is kept until the
// program exits. The list benchmarks differ only in the NotesQuery they hand to run_list, which
// times list_notes together with the conversion to JSON. BM_NoteGet does the same for single
// notes, picked through the ids gathered while filling.
constexpr int kNotes = 10'000;
constexpr int kProjects = 20;

struct Store {
  std::filesystem::path dir;
  sql::Connection conn;
  std::vector<std::string> ids;
  int64_t bytes = 0;

  Store() {
    dir = std::filesystem::temp_directory_path() / ("nilora-bench-notes-" + new_id());
    std::filesystem::create_directories(dir);
    conn = std::move(*open_database(dir));
    if (!run_migrations(conn)) std::abort();
    const char* words[] = {"plan", "call", "budget", "review", "draft", "Monday", "team", "notes", "idea",
                           "milk", "report", "follow", "up", "with", "the", "client", "ship", "design",
                           "- [ ]", "- [x]", "1.", "café", "naïve", "ÄPFEL", "50%", "a_b"};
    // The fixed seed repeats the same texts, titles and projects from run to run, so that timings
    // can be compared; the ids still come from new_id.
    std::mt19937 rng(42);
    // One transaction around all the inserts means one commit instead of one per row.
    auto tx = sql::Transaction::begin(conn, "BEGIN IMMEDIATE");
    for (int p = 0; p < kProjects; ++p)
      conn.execute("INSERT INTO work_projects (id, name, created_at, updated_at) VALUES (?1, ?2, 'x', 'x')",
                   "p" + std::to_string(p), "Project " + std::to_string(p)).value();
    // ?6 fills both edited_at and updated_at, while created_at takes ?7.
    auto ins = conn.prepare(
        "INSERT INTO notes (id, title, text, color, pinned, project_id, archived, edited_at, created_at, updated_at) "
        "VALUES (?1, ?2, ?3, 'plain', ?4, ?5, 0, ?6, ?7, ?6)");
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < kNotes; ++i) {
      // The sixth power makes most texts short: a draw of 0.5 gives 100 + 7900 / 64 = 223 bytes,
      // and only draws close to 1 come near 8,000. The average is about 1,230 bytes.
      const size_t length = 100 + static_cast<size_t>(7900 * std::pow(unit(rng), 6));
      std::string text = "note ";
      while (text.size() < length) {
        text += words[rng() % std::size(words)];
        text += (rng() % 9 == 0) ? "\n" : " ";
      }
      text.resize(length);
      // The cut at a byte count can split a letter such as "é". Trailing UTF-8 continuation and
      // lead bytes are dropped until an ASCII byte ends the text; the opening "note " guarantees
      // that there is one.
      while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(text.back()) >= 0xC0)
        text.pop_back();
      bytes += static_cast<int64_t>(text.size());
      const std::string id = new_id();
      ids.push_back(id);
      // Only the first 18 words serve as titles, which leaves out the list markers and the
      // accented words. Keep the number in step with the array.
      const std::string title = i % 3 == 0 ? "" : std::string(words[rng() % 18]) + " " + std::to_string(i);
      const std::optional<std::string> project =
          i % 2 ? std::optional<std::string>("p" + std::to_string(rng() % kProjects)) : std::nullopt;
      // Notes are created 61 seconds apart but edited up to 999 minutes later, so the order by
      // edit differs from the order by creation.
      const int64_t at = 1'700'000'000'000 + int64_t{i} * 61'000;
      ins->bind_all(id, title, text, i % 20 == 0, project, format_utc_iso(at + (rng() % 1000) * 60'000),
                    format_utc_iso(at)).value();
      ins->run().value();
      ins->reset().value();
    }
    tx->commit().value();
    // Run once the rows are in, so that the query planner's statistics describe the full tables.
    conn.exec_batch("ANALYZE").value();
    // As after a restart: the file holds every page, the log is empty.
    conn.exec_batch("PRAGMA wal_checkpoint(TRUNCATE)").value();
    // Extra SQL runs last, on the finished store, so an added index or setting can be measured
    // without changing the code.
    if (const char* extra = std::getenv("NOTES_BENCH_SQL")) conn.exec_batch(extra).value();
  }
  ~Store() {
    // Replacing the connection closes the database before its directory is removed.
    conn = sql::Connection();
    if (std::getenv("NOTES_BENCH_KEEP")) std::fprintf(stderr, "kept %s\n", dir.c_str());
    else std::filesystem::remove_all(dir);
  }
};

Store& store() {
  static Store s;
  return s;
}

void run_list(benchmark::State& state, NotesQuery q) {
  Store& s = store();
  for (auto _ : state) {
    auto page = list_notes(s.conn, q);
    if (!page) {
      state.SkipWithError(page.error().message().c_str());
      return;
    }
    // Converted inside the loop on purpose: the figure covers the reply as well as the query.
    auto json = notes_page_to_json(*page);
    benchmark::DoNotOptimize(json);
    state.counters["total"] = static_cast<double>(page->total);
  }
  state.counters["MB"] = static_cast<double>(s.bytes) / 1e6;
}

NotesQuery query(NoteFilter filter, std::optional<std::string> search, NoteSort sort, uint32_t offset = 0,
                 std::optional<std::string> project = std::nullopt) {
  NotesQuery q;
  q.filter = filter;
  q.search = std::move(search);
  q.sort = sort;
  q.offset = offset;
  q.project_id = std::move(project);
  return q;
}

constexpr auto All = NoteFilter::All;
constexpr auto Edited = NoteSort::Edited;

void BM_FirstPage(benchmark::State& state) { run_list(state, query(All, {}, Edited)); }
void BM_PinnedPage(benchmark::State& state) { run_list(state, query(NoteFilter::Pinned, {}, Edited)); }
void BM_SortCreated(benchmark::State& state) { run_list(state, query(All, {}, NoteSort::Created)); }
void BM_SortTitle(benchmark::State& state) { run_list(state, query(All, {}, NoteSort::Title)); }
// Offset 9,990 leaves the last ten of the 10,000 notes, with all the others to be passed over.
void BM_LastPageEdited(benchmark::State& state) { run_list(state, query(All, {}, Edited, 9'990)); }
// No word in the list contains this string, so no text or title can match.
void BM_SearchNoHit(benchmark::State& state) { run_list(state, query(All, "zqxj", Edited)); }
void BM_SearchOneLetterNoHit(benchmark::State& state) { run_list(state, query(All, "Q", Edited)); }
// Each text begins with a lower-case "note ", so this upper-case term hits every note if case is
// ignored.
void BM_SearchEverywhere(benchmark::State& state) { run_list(state, query(All, "NOTE", Edited)); }
void BM_SearchCommonWordTitleSort(benchmark::State& state) {
  run_list(state, query(All, "budget", NoteSort::Title));
}
void BM_SearchProject(benchmark::State& state) { run_list(state, query(All, "plan", Edited, 0, "p3")); }

void BM_NoteGet(benchmark::State& state) {
  Store& s = store();
  size_t i = 0;
  for (auto _ : state) {
    // 7919 shares no factor with 10,000, so the steps 0, 7919, 5838 and so on visit every note
    // once before any repeats, and neighbouring reads land far apart.
    auto note = load_note(s.conn, s.ids[(i++ * 7919) % s.ids.size()]);
    if (!note) {
      state.SkipWithError(note.error().message().c_str());
      return;
    }
    auto json = note_to_json(*note);
    benchmark::DoNotOptimize(json);
  }
}

BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PinnedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastPageEdited)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortCreated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortTitle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchOneLetterNoHit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEverywhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchCommonWordTitleSort)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteGet)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nilora

BENCHMARK_MAIN();
