#include "platform/linux/audio_pulse.h"

#include <pthread.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace nilora {
namespace {

constexpr size_t kWavHeader = 44;
constexpr uint32_t kRate = 24000;
// What the sound server holds ahead of the listener: short, so that a tone
// follows its click soon, yet long enough that a busy machine does not starve
// the stream. Left to itself the server picks two seconds.
constexpr uint32_t kBufferMs = 250;
// A stream with nothing left to play stays open this long for the next sound
// (which then needs no new stream), then lets go of the server. Longer than
// the buffer, so the end of the last sound has been heard by then.
constexpr int64_t kLingerMs = 3000;
constexpr int64_t kCheckMs = 200;
// A server that took the connection but does not finish it, or that leaves an
// open stream this long without a word (libpulse asks it for the stream's
// timing at least every 1.5 s), has stopped answering.
constexpr int64_t kConnectLimitMs = 5000;
constexpr int64_t kStallLimitMs = 4000;
// Looking for a server again after it went: soon, then every few seconds.
constexpr int64_t kRetryFirstMs = 250;
constexpr int64_t kRetryLastMs = 4000;

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What callers and the sound thread share, under `mutex`. Nobody calls libpulse
// holding it. Positions count samples from the start of the stream now open.
struct Shared {
  ~Shared() {
    if (loop) pa_mainloop_free(loop);
  }

  std::mutex mutex;
  pa_mainloop* loop = nullptr;  // pa_mainloop_wakeup may be called from any thread

  // The image being played, how much of it went to the server, and where in
  // the stream its first sample went (or goes).
  std::vector<int16_t> samples;
  size_t taken = 0;
  uint64_t base = 0;
  uint64_t written = 0;  // samples written to the stream
  uint64_t silence = 0;  // samples of silence written since the image ran out
  bool open = false;     // a stream is open (or opening)
  // Where the listener stood at the server's last word, and whether the
  // stream was playing on from there.
  uint64_t played = 0;
  int64_t played_at = 0;
  bool running = false;

  // Connected, the server has a default sink, and nothing failed since.
  bool usable = false;

  // Asks to the sound thread.
  bool image_waiting = false;  // a play handed an image over
  bool cut = false;            // a stop: the stream goes, and what the server holds with it
  bool look_now = false;       // a play found no server: look for one at once
  bool quit = false;

  bool finished = false;  // the thread has let go of the server
  std::condition_variable finished_cv;
};

// Lives on the sound thread and is touched only there.
class Player {
 public:
  explicit Player(std::shared_ptr<Shared> shared) : shared_(std::move(shared)), loop_(shared_->loop) {}

  void run() {
    connect();
    for (;;) {
      if (!step()) break;
      const int64_t wait = next_deadline() - now_ms();
      const int timeout = next_deadline() == kNever ? -1 : static_cast<int>(std::max<int64_t>(0, wait) * 1000);
      if (pa_mainloop_prepare(loop_, timeout) < 0 || pa_mainloop_poll(loop_) < 0) break;
      pa_mainloop_dispatch(loop_);
    }
    drop_stream();
    drop_context();
    std::lock_guard lock(shared_->mutex);
    shared_->usable = false;
    shared_->finished = true;
    shared_->finished_cv.notify_all();
  }

 private:
  static constexpr int64_t kNever = INT64_MAX;

  // Acts on what callers asked and on what the server said. False: quit.
  bool step() {
    bool image = false, cut = false, look = false;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->quit) return false;
      image = std::exchange(shared_->image_waiting, false);
      cut = std::exchange(shared_->cut, false);
      look = std::exchange(shared_->look_now, false);
    }
    if (server_lost_) lose_server();
    if (look && !context_) retry_at_ = now_ms();
    if (!context_ && now_ms() >= retry_at_) connect();
    const int64_t now = now_ms();
    if (context_ && !ready_ && now - connect_started_ >= kConnectLimitMs) lose_server();
    if (cut) drop_stream();
    if (stream_ && now >= check_at_) check();
    if (ready_ && !stream_ && (image || cut)) {
      std::lock_guard lock(shared_->mutex);
      image = shared_->usable && !shared_->samples.empty() && shared_->taken < shared_->samples.size();
    }
    if (image && ready_ && !stream_) open_stream();
    return true;
  }

  int64_t next_deadline() const {
    int64_t at = kNever;
    if (!context_) at = std::min(at, retry_at_);
    if (context_ && !ready_) at = std::min(at, connect_started_ + kConnectLimitMs);
    if (stream_) at = std::min(at, check_at_);
    if (server_lost_) at = 0;
    return at;
  }

  // ---- The connection

  void connect() {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Nilora");
    if (!context_) {
      lose_server();
      return;
    }
    connect_started_ = now_ms();
    pa_context_set_state_callback(context_, &Player::on_context_state, this);
    // The program never starts a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lose_server();
  }

  static void on_context_state(pa_context* c, void* self) {
    auto* p = static_cast<Player*>(self);
    switch (pa_context_get_state(c)) {
      case PA_CONTEXT_READY:
        p->ready_ = true;
        p->retry_ms_ = kRetryFirstMs;
        pa_context_set_subscribe_callback(c, &Player::on_server_event, p);
        if (auto* op = pa_context_subscribe(
                c, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
                nullptr))
          pa_operation_unref(op);
        p->ask_default_sink();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        // Dropped from the loop, not from inside libpulse's own call.
        p->server_lost_ = true;
        break;
      default:
        break;
    }
  }

  // A sink came or went, or another one became the default: look again
  // whether there is one to play on.
  static void on_server_event(pa_context*, pa_subscription_event_type_t, uint32_t, void* self) {
    static_cast<Player*>(self)->ask_default_sink();
  }

  void ask_default_sink() {
    if (auto* op = pa_context_get_server_info(context_, &Player::on_server_info, this)) pa_operation_unref(op);
  }

  static void on_server_info(pa_context*, const pa_server_info* info, void* self) {
    auto* p = static_cast<Player*>(self);
    const bool sink = info && info->default_sink_name && *info->default_sink_name;
    {
      std::lock_guard lock(p->shared_->mutex);
      p->shared_->usable = sink;
    }
    // An image handed over before the answer plays now.
    if (sink) p->wake_self();
  }

  // The server went away or stopped answering: everything goes with it, and
  // it is looked for again, soon and then less often.
  void lose_server() {
    server_lost_ = false;
    drop_stream();
    drop_context();
    {
      std::lock_guard lock(shared_->mutex);
      shared_->usable = false;
      std::vector<int16_t>().swap(shared_->samples);
      shared_->taken = 0;
    }
    retry_at_ = now_ms() + retry_ms_;
    retry_ms_ = std::min(retry_ms_ * 2, kRetryLastMs);
  }

  void drop_context() {
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
    ready_ = false;
  }

  // ---- The stream

  void open_stream() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    stream_ = pa_stream_new(context_, "Nilo", &spec, nullptr);
    if (!stream_) {
      lose_server();
      return;
    }
    {
      std::lock_guard lock(shared_->mutex);
      shared_->open = true;
      shared_->written = 0;
      shared_->base = 0;
      shared_->played = 0;
      shared_->running = false;
    }
    pa_stream_set_state_callback(stream_, &Player::on_stream_state, this);
    pa_stream_set_write_callback(stream_, &Player::on_write, this);
    pa_stream_set_latency_update_callback(stream_, &Player::on_timing, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = kRate * 2 * kBufferMs / 1000;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    // The sink keeps its own latency: asking it for ours would make it start
    // the stream later.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    last_word_ = now_ms();
    check_at_ = last_word_ + kCheckMs;
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) lose_server();
  }

  static void on_stream_state(pa_stream* s, void* self) {
    const auto state = pa_stream_get_state(s);
    if (state == PA_STREAM_READY) static_cast<Player*>(self)->last_word_ = now_ms();
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) static_cast<Player*>(self)->server_lost_ = true;
  }

  // The server asks for samples: the image from where it stands, then silence.
  static void on_write(pa_stream* s, size_t bytes, void* self) {
    auto* p = static_cast<Player*>(self);
    const size_t want = bytes / 2;
    p->buffer_.assign(want, 0);
    {
      Shared& sh = *p->shared_;
      std::lock_guard lock(sh.mutex);
      // A stop waits for the stream to go: an image handed over after it
      // belongs to the next stream.
      const size_t left = sh.cut || sh.taken >= sh.samples.size() ? 0 : sh.samples.size() - sh.taken;
      const size_t n = std::min(want, left);
      if (n > 0) std::memcpy(p->buffer_.data(), sh.samples.data() + sh.taken, 2 * n);
      sh.taken += n;
      sh.silence = n == want ? 0 : n > 0 ? want - n : sh.silence + want;
      sh.written += want;
    }
    p->last_word_ = now_ms();
    pa_stream_write(s, p->buffer_.data(), 2 * want, nullptr, 0, PA_SEEK_RELATIVE);
  }

  static void on_timing(pa_stream*, void* self) {
    auto* p = static_cast<Player*>(self);
    p->last_word_ = now_ms();
    p->note_position();
  }

  // Where the listener stands, for heard(): the server's last word on it,
  // carried on by the clock while the stream plays.
  void note_position() {
    pa_usec_t usec = 0;
    if (!stream_ || pa_stream_get_time(stream_, &usec) < 0) return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    std::lock_guard lock(shared_->mutex);
    shared_->played = usec * kRate / 1000000;
    shared_->played_at = now_ms();
    shared_->running = timing && timing->playing;
  }

  void check() {
    const int64_t now = now_ms();
    check_at_ = now + kCheckMs;
    // A stream that never opens, or hears nothing from the server, belongs to
    // a server that stopped answering.
    if (now - last_word_ >= kStallLimitMs) {
      lose_server();
      return;
    }
    note_position();
    bool over = false;
    {
      std::lock_guard lock(shared_->mutex);
      over = static_cast<int64_t>(shared_->silence) * 1000 >= kLingerMs * kRate;
      // Everything was heard: the image's memory goes, its length stays the
      // answer to taken().
      if (over) std::vector<int16_t>().swap(shared_->samples);
    }
    if (over) drop_stream();
  }

  void drop_stream() {
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    std::lock_guard lock(shared_->mutex);
    shared_->open = false;
    shared_->written = 0;
    shared_->base = 0;
    shared_->silence = 0;
    shared_->running = false;
  }

  void wake_self() {
    std::lock_guard lock(shared_->mutex);
    shared_->image_waiting = true;
  }

  std::shared_ptr<Shared> shared_;
  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
  bool ready_ = false;
  bool server_lost_ = false;
  int64_t connect_started_ = 0;
  int64_t retry_at_ = 0;
  int64_t retry_ms_ = kRetryFirstMs;
  pa_stream* stream_ = nullptr;
  int64_t last_word_ = 0;
  int64_t check_at_ = 0;
  std::vector<int16_t> buffer_;
};

class PulseAudioOutput final : public AudioOutput {
 public:
  PulseAudioOutput() {
    shared_->loop = pa_mainloop_new();
    if (!shared_->loop) return;
    try {
      thread_ = std::thread([shared = shared_] {
        pthread_setname_np(pthread_self(), "audio");
        Player(shared).run();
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
    pa_mainloop_wakeup(shared_->loop);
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
    bool usable = false;
    {
      std::lock_guard lock(shared_->mutex);
      usable = shared_->usable;
      if (!usable) {
        shared_->look_now = true;
      } else {
        shared_->samples.resize((wav.size() - kWavHeader) / 2);
        std::memcpy(shared_->samples.data(), wav.data() + kWavHeader, 2 * shared_->samples.size());
        shared_->taken = 0;
        shared_->silence = 0;
        shared_->base = shared_->written;
        shared_->image_waiting = true;
      }
    }
    pa_mainloop_wakeup(shared_->loop);
    return usable;
  }

  void stop() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(shared_->mutex);
      std::vector<int16_t>().swap(shared_->samples);
      shared_->taken = 0;
      shared_->cut = true;
    }
    pa_mainloop_wakeup(shared_->loop);
  }

  size_t taken() override {
    std::lock_guard lock(shared_->mutex);
    return shared_->taken;
  }

  size_t heard() override {
    std::lock_guard lock(shared_->mutex);
    const Shared& sh = *shared_;
    if (!sh.open) return sh.taken;
    uint64_t at = sh.played;
    if (sh.running) at += static_cast<uint64_t>(std::max<int64_t>(0, now_ms() - sh.played_at)) * kRate / 1000;
    at = std::min(at, sh.written);
    return at > sh.base ? std::min<size_t>(at - sh.base, sh.taken) : 0;
  }

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> make_pulse_audio_output() { return std::make_unique<PulseAudioOutput>(); }

}  // namespace nilora
