// The sound path's goals: mixing the longest clip with a tone stays under
// 1 ms, synthesising "done" under 0.3 ms.
#include <benchmark/benchmark.h>

#include "voice/voice.h"

namespace {

void BM_MixLongestClipWithTone(benchmark::State& state) {
  auto clip = nilora::clip_samples("sleepy2");
  auto tone = *nilora::synth_ui_sound("done");
  for (auto _ : state) {
    nilora::MixInput in[] = {{clip, 65}, {tone, 65}};
    auto wav = nilora::mix_wav(in);
    benchmark::DoNotOptimize(wav.data());
  }
}
BENCHMARK(BM_MixLongestClipWithTone)->Unit(benchmark::kMicrosecond);

void BM_SynthDone(benchmark::State& state) {
  for (auto _ : state) {
    auto s = nilora::synth_ui_sound("done");
    benchmark::DoNotOptimize(s->data());
  }
}
BENCHMARK(BM_SynthDone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
