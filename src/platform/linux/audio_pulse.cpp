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
// What the sound server holds ahead of the listener, so that a busy machine
// does not starve the stream. A new image is written over it from where the
// server reads, so it does not wait behind it. Left to itself the server
// picks two seconds.
constexpr uint32_t kBufferMs = 250;
// How far past the server's read index, as last told and carried on by the
// clock, a new image goes: a little, so that it lands where the server has
// not read yet even when the server reads a block ahead of the estimate (a
// server that cannot take back what it read would lose the image's start).
constexpr uint64_t kLeadSamples = kRate * 20 / 1000;
// A stream with nothing left to play stays open this long for the next sound
// (which then needs no new stream), then lets go of the server. Longer than
// the buffer, so the end of the last sound has been heard by then.
constexpr int64_t kLingerMs = 3000;
constexpr int64_t kCheckMs = 200;
// A server that owes an answer (to the connection or to an open stream, which
// it asks for samples many times a second) and has said nothing for this long
// is not answering: a sound asked for now answers false, and one it has not
// started taking within this long is dropped rather than played late. An open
// stream goes with its connection then, so that nothing written to it plays
// when the server goes on.
constexpr int64_t kAnswerLimitMs = 1000;
// A connection that the server took but does not finish is given up.
constexpr int64_t kConnectLimitMs = 5000;
// Looking for a server again after none was found: soon, then every few seconds.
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

  // The image being played: its samples (freed once it is over), its length,
  // and where in the stream its first sample goes. After a stream the server
  // ended, `samples` holds only what the listener had not heard of it, and
  // `skipped` counts what went before: the next stream begins with the rest.
  std::vector<int16_t> samples;
  size_t length = 0;
  size_t skipped = 0;
  uint64_t base = 0;
  bool over = false;      // all of it went, or it was dropped: it counts as taken and heard
  int64_t handed_at = 0;  // when play() handed it over, or when its rest was due on a new stream
  bool started = false;   // its first samples went to a server that answers

  // The stream now open (or opening): how far our writes reach, and the
  // server's last word on where it reads and where the listener is, carried
  // on by the clock while the stream plays.
  bool open = false;
  uint64_t written = 0;
  uint64_t read = 0;
  uint64_t played = 0;
  int64_t noted_at = 0;
  bool running = false;

  // Why a play answers false: no server was found (or it has no device to
  // play on), or it owes an answer and has said nothing for a while.
  bool no_server = false;
  bool stalled = false;

  // Asks to the sound thread.
  bool image_waiting = false;  // a play handed an image over, or one may go now
  bool cut = false;            // a stop: the stream goes, and what the server holds with it
  bool look_now = false;       // a play found no server: look for one at once
  bool quit = false;

  bool finished = false;  // the thread has let go of the server
  std::condition_variable finished_cv;

  uint64_t moved(int64_t now) const {
    return running ? static_cast<uint64_t>(std::max<int64_t>(0, now - noted_at)) * kRate / 1000 : 0;
  }
  // Past this the server has the samples in hand: a new image goes from here.
  uint64_t committed(int64_t now) const { return std::min(read + moved(now) + kLeadSamples, written); }
  uint64_t listener(int64_t now) const { return std::min(played + moved(now), written); }

  // What the stream now open has taken of the image, which on it begins
  // after `skipped`.
  size_t taken_here(int64_t now) const {
    if (over) return length - skipped;
    if (!open || cut) return 0;
    const uint64_t at = committed(now);
    return at > base ? static_cast<size_t>(std::min<uint64_t>(at - base, length - skipped)) : 0;
  }
  size_t taken(int64_t now) const { return skipped + taken_here(now); }

  // The image dropped, or all of it gone: its memory goes, its length stays
  // the answer to taken().
  void end_image() {
    if (samples.empty()) return;
    over = true;
    std::vector<int16_t>().swap(samples);
  }

  // `n` samples of the stream from position `from`: the image where it lies,
  // silence elsewhere. Answers whether any of the image went.
  bool fill(int16_t* out, uint64_t from, size_t n) const {
    std::fill(out, out + n, int16_t{0});
    if (cut || samples.empty()) return false;
    const uint64_t begin = std::max(from, base);
    const uint64_t end = std::min<uint64_t>(from + n, base + samples.size());
    if (begin >= end) return false;
    std::memcpy(out + (begin - from), samples.data() + (begin - base), 2 * (end - begin));
    return true;
  }
};

// Lives on the sound thread and is touched only there.
class Player {
 public:
  explicit Player(std::shared_ptr<Shared> shared) : shared_(std::move(shared)), loop_(shared_->loop) {}

  void run() {
    connect();
    for (;;) {
      if (!step()) break;
      const int64_t at = next_deadline();
      const int timeout = at == kNever ? -1 : static_cast<int>(std::max<int64_t>(0, at - now_ms()) * 1000);
      if (pa_mainloop_prepare(loop_, timeout) < 0 || pa_mainloop_poll(loop_) < 0) break;
      pa_mainloop_dispatch(loop_);
    }
    drop_stream();
    drop_context();
    std::lock_guard lock(shared_->mutex);
    shared_->no_server = true;
    shared_->end_image();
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
    if (stream_failed_) stream_failed();
    if (look && !context_) retry_at_ = now_ms();
    if (!context_ && now_ms() >= retry_at_) connect();
    if (cut) drop_stream();
    watch();
    if (stream_ && now_ms() >= check_at_) check();
    if (image || cut) place_image();
    return true;
  }

  // Whether the server owes an answer: the connection's, or an open stream's
  // requests for samples.
  bool owed() const { return context_ && (!ready_ || stream_); }

  int64_t next_deadline() const {
    int64_t at = kNever;
    if (!context_) at = std::min(at, retry_at_);
    if (context_ && !ready_) at = std::min(at, connect_started_ + kConnectLimitMs);
    if (owed() && !stalled_) at = std::min(at, last_word_ + kAnswerLimitMs);
    if (stream_) at = std::min(at, check_at_);
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->samples.empty() && !shared_->started) at = std::min(at, shared_->handed_at + kAnswerLimitMs);
    }
    if (server_lost_ || stream_failed_) at = 0;
    return at;
  }

  // The server said something: it answers.
  void heard_from_server() {
    last_word_ = now_ms();
    if (!stalled_) return;
    stalled_ = false;
    std::lock_guard lock(shared_->mutex);
    shared_->stalled = false;
  }

  // A server that stopped answering, and images nobody started taking in time.
  void watch() {
    const int64_t now = now_ms();
    if (owed() && !stalled_ && now - last_word_ >= kAnswerLimitMs) {
      stalled_ = true;
      {
        std::lock_guard lock(shared_->mutex);
        shared_->stalled = true;
      }
      // What the stream holds would play whenever the server goes on.
      if (stream_) lose_server();
    }
    if (context_ && !ready_ && now - connect_started_ >= kConnectLimitMs) lose_server();
    std::lock_guard lock(shared_->mutex);
    if (!shared_->samples.empty() && !shared_->started && now - shared_->handed_at >= kAnswerLimitMs)
      shared_->end_image();
  }

  // ---- The connection

  void connect() {
    context_ = pa_context_new(pa_mainloop_get_api(loop_), "Nilora");
    if (!context_) {
      lose_server();
      return;
    }
    connect_started_ = last_word_ = now_ms();
    pa_context_set_state_callback(context_, &Player::on_context_state, this);
    // The program never starts a sound server of its own.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lose_server();
  }

  static void on_context_state(pa_context* c, void* self) {
    auto* p = static_cast<Player*>(self);
    switch (pa_context_get_state(c)) {
      case PA_CONTEXT_AUTHORIZING:
      case PA_CONTEXT_SETTING_NAME:
        p->heard_from_server();
        break;
      case PA_CONTEXT_READY:
        p->heard_from_server();
        p->ready_ = true;
        p->retry_ms_ = kRetryFirstMs;
        {
          std::lock_guard lock(p->shared_->mutex);
          p->shared_->no_server = false;
        }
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
    p->heard_from_server();
    p->has_sink_ = info && info->default_sink_name && *info->default_sink_name;
    std::lock_guard lock(p->shared_->mutex);
    p->shared_->no_server = !p->has_sink_;
    // An image handed over before the answer plays now; without a device it
    // never will.
    if (p->has_sink_)
      p->shared_->image_waiting = true;
    else
      p->shared_->end_image();
  }

  // The connection went, or never came: everything goes with it, the image
  // too (what is left of it would only come late). A connection that worked
  // is looked for again at once, so that a sound asked for meanwhile plays
  // on the next one; after a look that found nothing, soon and then less often.
  void lose_server() {
    const bool worked = ready_;
    server_lost_ = false;
    stream_failed_ = false;
    silence_what_is_left();
    drop_stream();
    drop_context();
    has_sink_ = false;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->end_image();
      if (!worked) shared_->no_server = true;
    }
    if (worked) {
      retry_at_ = now_ms();
    } else {
      retry_at_ = now_ms() + retry_ms_;
      retry_ms_ = std::min(retry_ms_ * 2, kRetryLastMs);
    }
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

  // Hands the image to the server: on a stream that plays, over what the
  // server holds from the image's place on; else on a new stream.
  void place_image() {
    if (stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY) {
      uint64_t from = 0;
      size_t n = 0;
      {
        std::lock_guard lock(shared_->mutex);
        Shared& sh = *shared_;
        if (sh.cut || sh.samples.empty() || sh.base >= sh.written) return;
        from = sh.base;
        n = static_cast<size_t>(sh.written - from);
        buffer_.resize(n);
        if (sh.fill(buffer_.data(), from, n)) sh.started = true;
      }
      pa_stream_write(stream_, buffer_.data(), 2 * n, nullptr, static_cast<int64_t>(2 * from), PA_SEEK_ABSOLUTE);
      return;
    }
    if (stream_ || !ready_ || !has_sink_) return;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->samples.empty()) return;
    }
    open_stream();
  }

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
      shared_->read = 0;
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
    stream_ready_ = false;
    last_word_ = now_ms();
    check_at_ = last_word_ + kCheckMs;
    if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) lose_server();
  }

  static void on_stream_state(pa_stream* s, void* self) {
    auto* p = static_cast<Player*>(self);
    switch (pa_stream_get_state(s)) {
      case PA_STREAM_READY:
        p->stream_ready_ = true;
        p->heard_from_server();
        break;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED:
        // With the connection gone, the server went; else only the stream
        // did (its sink went away, or it was refused).
        if (pa_context_get_state(p->context_) == PA_CONTEXT_READY)
          p->stream_failed_ = true;
        else
          p->server_lost_ = true;
        break;
      default:
        break;
    }
  }

  // The stream went while the server stays: what the listener had not heard
  // of the image by the server's last word goes on a new stream, if the lost
  // one ever played. The clock cannot carry the listener on past a stream that
  // ended, so a little of what was heard may come twice, but nothing is
  // skipped. A rest the listener was hearing was due at that word: like any
  // image, it is dropped if no stream starts taking it within the limit.
  void stream_failed() {
    stream_failed_ = false;
    {
      std::lock_guard lock(shared_->mutex);
      Shared& sh = *shared_;
      const size_t heard =
          sh.played > sh.base ? static_cast<size_t>(std::min<uint64_t>(sh.played - sh.base, sh.samples.size())) : 0;
      if (stream_ready_ && heard < sh.samples.size()) {
        sh.samples.erase(sh.samples.begin(), sh.samples.begin() + static_cast<ptrdiff_t>(heard));
        sh.skipped += heard;
        if (heard > 0) sh.handed_at = sh.noted_at;
        sh.started = false;
        sh.image_waiting = true;
      } else {
        sh.end_image();
      }
    }
    drop_stream();
  }

  // The server asks for samples: the image where it lies, silence elsewhere.
  static void on_write(pa_stream* s, size_t bytes, void* self) {
    auto* p = static_cast<Player*>(self);
    const size_t n = bytes / 2;
    p->buffer_.resize(n);
    {
      Shared& sh = *p->shared_;
      std::lock_guard lock(sh.mutex);
      if (sh.fill(p->buffer_.data(), sh.written, n)) sh.started = true;
      sh.written += n;
    }
    p->heard_from_server();
    pa_stream_write(s, p->buffer_.data(), 2 * n, nullptr, 0, PA_SEEK_RELATIVE);
  }

  static void on_timing(pa_stream*, void* self) {
    auto* p = static_cast<Player*>(self);
    p->heard_from_server();
    p->note_position();
  }

  // Where the listener stands, for heard(), and where the server reads (the
  // listener plus what the sink holds), for taken().
  void note_position() {
    pa_usec_t usec = 0;
    if (!stream_ || pa_stream_get_time(stream_, &usec) < 0) return;
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    const uint64_t played = usec * kRate / 1000000;
    const uint64_t held = timing ? timing->sink_usec * kRate / 1000000 : 0;
    std::lock_guard lock(shared_->mutex);
    shared_->played = played;
    shared_->read = played + held;
    shared_->noted_at = now_ms();
    shared_->running = timing && timing->playing;
  }

  // A stream whose image ended long enough ago lets go of the server.
  void check() {
    check_at_ = now_ms() + kCheckMs;
    note_position();
    bool over = false;
    {
      std::lock_guard lock(shared_->mutex);
      Shared& sh = *shared_;
      const uint64_t end = sh.samples.empty() ? 0 : sh.base + sh.samples.size();
      over = sh.written >= end + static_cast<uint64_t>(kLingerMs) * kRate / 1000;
      if (over) sh.end_image();
    }
    if (over) drop_stream();
  }

  // Before a stream goes with a server that does not answer: silence over
  // what the server holds of the image, in case it takes it in before it
  // sees the stream go.
  void silence_what_is_left() {
    if (!stream_ || !stream_ready_) return;
    uint64_t from = 0, to = 0;
    {
      std::lock_guard lock(shared_->mutex);
      const Shared& sh = *shared_;
      if (!sh.started || sh.samples.empty()) return;
      from = std::max(sh.base, sh.committed(now_ms()));
      to = sh.written;
    }
    if (from >= to) return;
    buffer_.assign(static_cast<size_t>(to - from), 0);
    pa_stream_write(stream_, buffer_.data(), 2 * buffer_.size(), nullptr, static_cast<int64_t>(2 * from),
                    PA_SEEK_ABSOLUTE);
  }

  void drop_stream() {
    if (!stream_) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
    stream_ready_ = false;
    std::lock_guard lock(shared_->mutex);
    Shared& sh = *shared_;
    sh.open = false;
    sh.written = 0;
    sh.read = 0;
    sh.played = 0;
    sh.running = false;
    // An image that waits for the next stream begins it.
    sh.base = 0;
  }

  std::shared_ptr<Shared> shared_;
  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
  bool ready_ = false;
  bool has_sink_ = false;
  bool server_lost_ = false;
  bool stalled_ = false;
  int64_t connect_started_ = 0;
  int64_t retry_at_ = 0;
  int64_t retry_ms_ = kRetryFirstMs;
  int64_t last_word_ = 0;
  pa_stream* stream_ = nullptr;
  bool stream_ready_ = false;
  bool stream_failed_ = false;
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
    bool kept = false;
    {
      std::lock_guard lock(shared_->mutex);
      Shared& sh = *shared_;
      if (sh.no_server || sh.stalled) {
        sh.look_now = sh.no_server;
      } else {
        const int64_t now = now_ms();
        // On a stream that plays, the image goes where the server reads now
        // (or where the last one stands, if the server has not reached it);
        // after a stop, or without a stream, it begins the next stream.
        const uint64_t base = sh.open && !sh.cut ? std::max(sh.committed(now), sh.base + sh.taken_here(now)) : 0;
        sh.samples.resize((wav.size() - kWavHeader) / 2);
        std::memcpy(sh.samples.data(), wav.data() + kWavHeader, 2 * sh.samples.size());
        sh.length = sh.samples.size();
        sh.skipped = 0;
        sh.base = base;
        sh.over = false;
        sh.started = false;
        sh.handed_at = now;
        sh.image_waiting = true;
        kept = true;
      }
    }
    pa_mainloop_wakeup(shared_->loop);
    return kept;
  }

  void stop() override {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(shared_->mutex);
      std::vector<int16_t>().swap(shared_->samples);
      shared_->length = 0;
      shared_->skipped = 0;
      shared_->over = false;
      shared_->cut = true;
    }
    pa_mainloop_wakeup(shared_->loop);
  }

  size_t taken() override {
    std::lock_guard lock(shared_->mutex);
    return shared_->taken(now_ms());
  }

  size_t heard() override {
    std::lock_guard lock(shared_->mutex);
    const Shared& sh = *shared_;
    const int64_t now = now_ms();
    const size_t taken = sh.taken(now);
    if (sh.over || !sh.open) return taken;
    const uint64_t at = sh.listener(now);
    return std::min<size_t>(sh.skipped + static_cast<size_t>(at > sh.base ? at - sh.base : 0), taken);
  }

 private:
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> make_pulse_audio_output() { return std::make_unique<PulseAudioOutput>(); }

}  // namespace nilora
