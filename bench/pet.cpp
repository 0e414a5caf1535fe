// The pet window's movement frames and its room query, on the fake desktop:
// a frame's own work (bounds every 300 ms, easing, the lock, the move) and a
// whole pet_bounds reading.

#include <benchmark/benchmark.h>

#include "pet/commands.h"
#include "pet/motion.h"
#include "pet/placement.h"
#include "support/fake_desktop.h"
#include "support/fake_frame_clock.h"

namespace {

using namespace nilora;

// A minute-long movement on virtual time: the time per frame is the frame's
// own work, without the sleeps.
void BM_MotionFrame(benchmark::State& st) {
  FakeDesktop desk;
  PetMotion motion;
  FakeFrameClock frames;
  int64_t total_frames = 0;
  for (auto _ : st) {
    desk.place({1624, 698});
    const int64_t before = frames.sleeps();
    auto ran = animate_pet_window(desk, motion, frames, {motion.generation->load(), {0, 698}, 60000, ease_soft, false, 96});
    benchmark::DoNotOptimize(ran);
    total_frames += frames.sleeps() - before + 1;
  }
  st.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(total_frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MotionFrame)->Unit(benchmark::kMillisecond);

void BM_PetBoundsQueries(benchmark::State& st) {
  FakeDesktop desk;
  desk.place({1624, 698});
  for (auto _ : st) {
    auto pos = desk.pet_position();
    auto size = desk.pet_size();
    auto area = monitor_at_point(desk, pos->x + size->width / 2, pos->y + size->height / 2);
    benchmark::DoNotOptimize(room_and_floor(**area, *size, *desk.pet_scale(), 96, true));
  }
}
BENCHMARK(BM_PetBoundsQueries);

}  // namespace

BENCHMARK_MAIN();
