// Settings are never cached: every reader loads, repairs and checks the whole
// record each time. What that costs on a table holding every key, and what one
// saved patch costs.

#include <benchmark/benchmark.h>

#include "support/test_app.h"
#include "storage/settings/prefs.h"
#include "storage/settings/store.h"
#include "storage/settings/validate.h"

namespace {

using namespace nilora;

void BM_LoadSettingsEveryKeyStored(benchmark::State& st) {
  TestApp app;
  sql::Connection& conn = app.conn();
  Prefs p = default_settings();
  p.language = "hinglish";
  p.pet_position = std::pair{1200, 900};
  nlohmann::json patch = settings_to_json(p);
  if (!save_prefs(conn, 0, patch)) st.SkipWithError("save failed");
  for (auto _ : st) benchmark::DoNotOptimize(load_settings(conn));
}
BENCHMARK(BM_LoadSettingsEveryKeyStored);

void BM_ValidateDefaults(benchmark::State& st) {
  const Prefs p = default_settings();
  for (auto _ : st) benchmark::DoNotOptimize(validate_settings(p));
}
BENCHMARK(BM_ValidateDefaults);

void BM_SaveOneKey(benchmark::State& st) {
  TestApp app;
  sql::Connection& conn = app.conn();
  int64_t ms = 0;
  uint32_t volume = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(save_prefs(conn, ++ms, nlohmann::json{{"voiceVolume", volume}}));
    volume = (volume + 1) % 101;
  }
}
BENCHMARK(BM_SaveOneKey);

}  // namespace

BENCHMARK_MAIN();
