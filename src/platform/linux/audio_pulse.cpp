#include "platform/linux/audio_pulse.h"

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/linux/pulse_player.h"
#include "platform/linux/pulse_shared.h"

namespace nilora {
namespace {

using namespace pulse_output;

class PulseAudioOutput final : public AudioOutput {
 public:
  PulseAudioOutput() {
    try {
      thread_ = std::thread([shared = shared_] {
        pthread_setname_np(pthread_self(), "audio");
        run_sound_thread(shared);
      });
    } catch (const std::system_error&) {
      // No thread: the program runs silent.
    }
  }

  ~PulseAudioOutput() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->quit = true;
    }
    wake();
    // The thread never waits on the server, but the end of the program must
    // not wait on it either way.
    std::unique_lock lock(shared_->mutex);
    if (shared_->finished_cv.wait_for(lock, std::chrono::seconds(3), [&] { return shared_->finished; })) {
      lock.unlock();
      thread_.join();
    } else {
      thread_.detach();
    }
  }

  bool play(const std::vector<uint8_t>& wav) override {
    if (wav.size() <= kWavHeader || !thread_.joinable()) return false;
    bool kept = false;
    {
      std::lock_guard lock(shared_->mutex);
      kept = shared_->hand_over(wav, now_us());
    }
    wake();
    return kept;
  }

  void stop() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->cut(now_us());
    }
    wake();
  }

  // Under one hold of the mutex: the sound thread sees the stop only with the
  // image that follows it, and writes that image from the cut in its place.
  bool stop_and_play(const std::vector<uint8_t>& wav) override {
    if (!thread_.joinable()) return false;
    bool kept = false;
    {
      std::lock_guard lock(shared_->mutex);
      const int64_t now = now_us();
      shared_->cut(now);
      kept = wav.size() > kWavHeader && shared_->hand_over(wav, now);
    }
    wake();
    return kept;
  }

  size_t taken() override {
    std::lock_guard lock(shared_->mutex);
    Shared& sh = *shared_;
    const int64_t now = now_us();
    const size_t here = sh.taken_here(now);
    if (sh.open && !sh.image.over && !sh.samples.empty()) sh.taken_at = sh.image.base + here;
    return sh.image.skipped + here;
  }

  size_t heard() override {
    std::lock_guard lock(shared_->mutex);
    Shared& sh = *shared_;
    const int64_t now = now_us();
    if (!sh.open) return sh.taken(now);
    // Nothing of an image not yet sent is heard, as nothing of it is taken.
    const size_t heard =
        sh.sent || sh.image.over ? sh.image.heard(sh.listener(now), sh.committed(now)) : sh.image.skipped;
    if (!sh.image.over && !sh.samples.empty() && heard >= sh.image.skipped)
      sh.heard_at = sh.image.base + (heard - sh.image.skipped);
    return heard;
  }

 private:
  void wake() { shared_->wake(); }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> make_pulse_audio_output() { return std::make_unique<PulseAudioOutput>(); }

}  // namespace nilora
