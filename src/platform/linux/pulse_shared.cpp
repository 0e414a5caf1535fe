#include "platform/linux/pulse_shared.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/linux/pulse_library.h"

namespace nilora::pulse_output {

int64_t now_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

Shared::~Shared() {
  if (pa_mainloop* l = loop.load()) pulse().pa_mainloop_free(l);
}

void Shared::wake() {
  if (pa_mainloop* l = loop.load()) pulse().pa_mainloop_wakeup(l);
}

void Shared::end_image() {
  if (samples.empty()) return;
  image.over = true;
  std::vector<int16_t>().swap(samples);
}

bool Shared::fill(int16_t* out, uint64_t from, size_t n) const {
  std::fill(out, out + n, int16_t{0});
  if (samples.empty()) return false;
  const uint64_t begin = std::max(from, image.base);
  const uint64_t end = std::min<uint64_t>(from + n, image.base + samples.size());
  if (begin >= end) return false;
  std::memcpy(out + (begin - from), samples.data() + (begin - image.base), 2 * (end - begin));
  return true;
}

bool Shared::hand_over(const std::vector<uint8_t>& wav, int64_t now) {
  bool kept = false;
  if (no_server || answers.stalled(now)) {
    look_now = no_server;
  } else {
    // Right after a stop on a stream that plays, the image goes where the
    // stop cut; else on a stream that plays, where the caller last saw the
    // output's hands, when the server has not read past it, or where the
    // server reads now (or where the last image ends, if the server has
    // not reached it); without a stream, it begins the next stream.
    uint64_t base = 0;
    after_cut = false;
    continues = false;
    if (open && resume_at && cut_place_holds(*resume_at, listener(now), lead())) {
      base = *resume_at;
      after_cut = true;
    } else if (open && taken_at && *taken_at >= clock.read_at(now)) {
      base = *taken_at;
      continues = true;
    } else if (open) {
      base = std::max(committed(now), image.base + taken_here(now));
    }
    samples.resize((wav.size() - kWavHeader) / 2);
    std::memcpy(samples.data(), wav.data() + kWavHeader, 2 * samples.size());
    image = ImageOnStream{base, samples.size(), 0, false};
    ++generation;
    placed = false;
    sent = false;
    started = false;
    confirming = false;
    live = false;
    asking_live = false;
    handed_at = now;
    image_waiting = true;
    kept = true;
  }
  taken_at.reset();
  heard_at.reset();
  resume_at.reset();
  return kept;
}

void Shared::cut(int64_t now) {
  // Where the caller last saw the listener, which is where what it plays
  // next goes on from; a stop not carried out yet cuts from the earlier place.
  const uint64_t at = heard_at.value_or(listener(now));
  cut_at = std::min(at, cut_at.value_or(at));
  resume_at = at;
  live = false;
  asking_live = false;
  std::vector<int16_t>().swap(samples);
  image = ImageOnStream{};
  ++generation;
  taken_at.reset();
  heard_at.reset();
}

}  // namespace nilora::pulse_output
