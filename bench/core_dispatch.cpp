// What a command costs before and around its body: name lookup, argument
// decoding and the reply, and a whole db_status round on the worker pool.

#include <benchmark/benchmark.h>

#include <future>

#include "lib/args.h"
#include "core/wiring.h"
#include "lib/dispatcher.h"
#include "support/test_app.h"
#include "storage/migrations.h"

namespace {

using namespace nilora;

// The layers of a command are timed apart: Args decoding without an app, db_status called directly
// on a TestApp, and the same command sent through a Dispatcher whose table register_all_commands
// has filled. Comparing the last two shows what the hand-over and the reply cost. The migration
// benchmark stands alone and needs no app.
void BM_DecodeArguments(benchmark::State& st) {
  nlohmann::json payload = {{"id", "0123456789abcdef0123456789abcdef"}, {"minutes", 15}, {"due", "2025-03-04T05:06"}};
  for (auto _ : st) {
    Args a("reminder_snooze", payload);
    benchmark::DoNotOptimize(a.text("id"));
    benchmark::DoNotOptimize(a.u32("minutes"));
    benchmark::DoNotOptimize(a.local_datetime("due"));
  }
}
BENCHMARK(BM_DecodeArguments);

void BM_DbStatusSynchronous(benchmark::State& st) {
  TestApp app;
  for (auto _ : st) benchmark::DoNotOptimize(app.call("db_status"));
}
BENCHMARK(BM_DbStatusSynchronous);

void BM_DbStatusThroughThePool(benchmark::State& st) {
  TestApp app;
  CommandTable table;
  register_all_commands(table, app.state());
  Dispatcher d(app.state(), std::move(table), 8);
  for (auto _ : st) {
    std::promise<CommandReply> p;
    auto f = p.get_future();
    // The wait on f.get() below keeps one call in flight at a time, so this measures latency, not
    // throughput.
    d.invoke("db_status", nlohmann::json::object(), "settings", [&](CommandReply r) { p.set_value(std::move(r)); });
    benchmark::DoNotOptimize(f.get());
  }
  d.shutdown();
}
BENCHMARK(BM_DbStatusThroughThePool);

void BM_MigrateNewFileInMemory(benchmark::State& st) {
  for (auto _ : st) {
    // A new database for each iteration, as run_migrations would find an already migrated one
    // otherwise; opening it is timed too.
    auto c = sql::Connection::open_memory();
    benchmark::DoNotOptimize(run_migrations(*c));
  }
}
BENCHMARK(BM_MigrateNewFileInMemory);

}  // namespace

BENCHMARK_MAIN();
