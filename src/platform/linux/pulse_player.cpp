#include "platform/linux/pulse_player.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/pulse_library.h"

namespace nilora::pulse_output {
namespace {

// What the sound server holds ahead of the listener, so that a busy machine
// does not starve the stream. A new image is written over it from where the
// server reads, so it does not wait behind it. Left to itself the server
// picks two seconds.
constexpr uint32_t kBufferMs = 250;
// A stream with nothing left to play stays open this long for the next sound
// (which then needs no new stream), then lets go of the server. Longer than
// the buffer, so the end of the last sound has been heard by then.
constexpr uint64_t kLingerSamples = kRate * 3;
constexpr int64_t kCheckUs = 200 * kMs;
// The longest the server's word on its read index is carried on by the clock
// (more than the buffer, which is all it can read ahead of the listener).
constexpr int64_t kAgeLimitUs = 2 * kBufferMs * kMs;
// A connection that the server took but does not finish is given up.
constexpr int64_t kConnectLimitUs = 5000 * kMs;
// Looking for a server again after none was found: soon, then every few seconds.
constexpr int64_t kRetryFirstUs = 250 * kMs;
constexpr int64_t kRetryLastUs = 4000 * kMs;

thread_local class Player* t_player = nullptr;

// Lives on the sound thread and is touched only there.
class Player {
 public:
  explicit Player(std::shared_ptr<Shared> shared) : shared_(std::move(shared)), loop_(shared_->loop.load()) {
    t_player = this;
  }
  ~Player() { t_player = nullptr; }

  void run() {
    connect();
    for (;;) {
      if (!step()) break;
      const int64_t at = next_deadline();
      const int timeout = at == kNever ? -1 : static_cast<int>(std::max<int64_t>(0, at - now_us()));
      if (pulse().pa_mainloop_prepare(loop_, timeout) < 0 || pulse().pa_mainloop_poll(loop_) < 0) break;
      pulse().pa_mainloop_dispatch(loop_);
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
    bool image = false, look = false, cut = false;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->quit) return false;
      image = std::exchange(shared_->image_waiting, false);
      cut = shared_->cut_at.has_value();
      look = std::exchange(shared_->look_now, false);
    }
    if (server_lost_) lose_server();
    if (stream_failed_) stream_failed();
    if (look && !context_) retry_at_ = now_us();
    if (!context_ && now_us() >= retry_at_) connect();
    if (cut) carry_out_cut();
    watch();
    if (stream_ && now_us() >= check_at_) check();
    if (image || cut) place_image();
    return true;
  }

  int64_t next_deadline() const {
    int64_t at = kNever;
    if (!context_) at = std::min(at, retry_at_);
    if (context_ && !ready_) at = std::min(at, connect_started_ + kConnectLimitUs);
    if (stream_) at = std::min(at, check_at_);
    {
      std::lock_guard lock(shared_->mutex);
      // Only an open stream is given up for the server's silence; without one
      // there is nothing to do when the server turns stalled (a play asks the
      // clock itself), and a deadline that has passed would never let the
      // loop sleep.
      if (stream_ && !given_up_)
        if (auto due = shared_->answers.due()) at = std::min(at, *due);
      if (!shared_->samples.empty() && !shared_->started) at = std::min(at, shared_->handed_at + kAnswerLimitUs);
    }
    if (server_lost_ || stream_failed_) at = 0;
    return at;
  }

  // Something is asked of the server that it must answer.
  void owe() {
    std::lock_guard lock(shared_->mutex);
    shared_->answers.owe(now_us());
  }

  // The server said something: it answers. While a stream is open it owes the
  // next request for samples from now.
  void heard_from_server() {
    given_up_ = false;
    std::lock_guard lock(shared_->mutex);
    shared_->answers.answered(now_us(), stream_ != nullptr || !ready_);
    shared_->live = true;
  }

  // A server that stopped answering, and images nobody started taking in time.
  void watch() {
    const int64_t now = now_us();
    bool stalled = false;
    {
      std::lock_guard lock(shared_->mutex);
      stalled = shared_->answers.stalled(now);
      if (!shared_->samples.empty() && !shared_->started && now - shared_->handed_at >= kAnswerLimitUs)
        shared_->end_image();
    }
    // What the stream holds would play whenever the server goes on. The
    // clock of what the server owes keeps running over the new connection, so
    // a socket that a stopped server's kernel still accepts clears nothing.
    if (stalled && !given_up_ && stream_) {
      given_up_ = true;
      lose_server();
    }
    if (context_ && !ready_ && now - connect_started_ >= kConnectLimitUs) lose_server();
  }

  // ---- The connection

  void connect() {
    context_ = pulse().pa_context_new(pulse().pa_mainloop_get_api(loop_), "Nilora");
    if (!context_) {
      lose_server();
      return;
    }
    connect_started_ = now_us();
    owe();
    pulse().pa_context_set_state_callback(context_, &Player::on_context_state, this);
    // The program never starts a sound server of its own.
    if (pulse().pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lose_server();
  }

  static void on_context_state(pa_context* c, void* self) {
    auto* p = static_cast<Player*>(self);
    switch (pulse().pa_context_get_state(c)) {
      // Not AUTHORIZING: libpulse enters it by itself once the socket
      // connects, which the socket of a stopped server still does.
      case PA_CONTEXT_SETTING_NAME:
        p->heard_from_server();
        break;
      case PA_CONTEXT_READY:
        p->ready_ = true;
        p->heard_from_server();
        p->retry_us_ = kRetryFirstUs;
        {
          std::lock_guard lock(p->shared_->mutex);
          p->shared_->no_server = false;
        }
        pulse().pa_context_set_subscribe_callback(c, &Player::on_server_event, p);
        if (auto* op = pulse().pa_context_subscribe(
                c, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
                nullptr))
          pulse().pa_operation_unref(op);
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
    owe();
    if (auto* op = pulse().pa_context_get_server_info(context_, &Player::on_server_info, this)) pulse().pa_operation_unref(op);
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
    const bool refused = server_lost_;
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
      // A connection the server closed or refused is an answer; one given up
      // for its silence is not, and the server still owes one.
      if (refused) shared_->answers.forget();
    }
    if (worked) {
      retry_at_ = now_us();
    } else {
      retry_at_ = now_us() + retry_us_;
      retry_us_ = std::min(retry_us_ * 2, kRetryLastUs);
    }
  }

  void drop_context() {
    if (!context_) return;
    pulse().pa_context_set_state_callback(context_, nullptr, nullptr);
    pulse().pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    pulse().pa_context_disconnect(context_);
    pulse().pa_context_unref(context_);
    context_ = nullptr;
    ready_ = false;
  }

  // ---- The stream

  // A stop: on a stream that plays, silence over what the server holds from
  // where the listener was, which the server takes back from the sink as far
  // as the sink allows; a stream still opening goes instead. The silence goes
  // at once, with no word from the server awaited: on a busy machine each
  // wake of this thread may come late, and what the server holds (a quarter
  // of a second) plays on until the silence reaches it; silence that waits in
  // a stopped server's socket plays nothing. An image handed over with the
  // stop (stop_and_play) is written from the cut in its place instead, so a
  // sound that goes on in it goes on without a break of silence between two
  // writes; like any image, it waits for a word from the server after the call.
  void carry_out_cut() {
    if (!stream_ || !stream_ready_) {
      {
        std::lock_guard lock(shared_->mutex);
        shared_->cut_at.reset();
      }
      drop_stream();
      return;
    }
    uint64_t from = 0, to = 0;
    {
      std::lock_guard lock(shared_->mutex);
      Shared& sh = *shared_;
      if (!sh.cut_at) return;
      from = *std::exchange(sh.cut_at, std::nullopt);
      to = sh.written;
      // An image that goes at the cut covers it when it is written.
      if (!sh.samples.empty() && sh.after_cut && sh.image.base <= from) to = from;
    }
    last_end_ = std::max(last_end_, from);
    if (from >= to) return;
    buffer_.assign(static_cast<size_t>(to - from), 0);
    pulse().pa_stream_write(stream_, buffer_.data(), 2 * buffer_.size(), nullptr, static_cast<int64_t>(2 * from),
                    PA_SEEK_ABSOLUTE);
  }

  // Hands the image to the server: on a stream that plays, over what the
  // server holds from the image's place on; else on a new stream.
  void place_image() {
    if (stream_ && pulse().pa_stream_get_state(stream_) == PA_STREAM_READY) {
      uint64_t from = 0;
      size_t n = 0;
      bool went = false, ask = false;
      {
        std::lock_guard lock(shared_->mutex);
        Shared& sh = *shared_;
        if (sh.samples.empty()) return;
        if (!sh.live || (!sh.placed && sh.told_at < sh.handed_at)) ask = !std::exchange(sh.asking_live, true);
      }
      if (ask) {
        owe();
        if (auto* op = pulse().pa_stream_update_timing_info(stream_, &Player::on_alive, this)) pulse().pa_operation_unref(op);
      }
      {
        std::lock_guard lock(shared_->mutex);
        Shared& sh = *shared_;
        if (sh.samples.empty() || !sh.live || (!sh.placed && sh.told_at < sh.handed_at)) return;
        if (!sh.placed) {
          // A new sound goes no nearer than a block past the read index just
          // told, the least a write can count on the server not having read
          // yet. One that goes on from the last image keeps its place unless
          // the server has read past it by more than the clock's guess can
          // be off: what it could lose there is the last image's own sound,
          // already heard, and moving it would make that sound jump.
          const uint64_t read_now = sh.clock.read_at(now_us());
          sh.image.base = sh.continues ? image_start(sh.image.base, read_now, sh.after_cut, sh.block)
                                       : image_start(sh.image.base, read_now + sh.block, sh.after_cut);
          sh.placed = true;
        }
        last_end_ = std::max<uint64_t>(last_end_, sh.image.base + sh.samples.size());
        if (sh.sent || sh.image.base >= sh.written) return;
        from = sh.image.base;
        n = static_cast<size_t>(sh.written - from);
        buffer_.resize(n);
        went = sh.fill(buffer_.data(), from, n);
        sh.sent = true;
      }
      pulse().pa_stream_write(stream_, buffer_.data(), 2 * n, nullptr, static_cast<int64_t>(2 * from), PA_SEEK_ABSOLUTE);
      if (went) confirm_image();
      return;
    }
    if (stream_ || !ready_ || !has_sink_) return;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->samples.empty()) return;
    }
    open_stream();
  }

  // The image's samples went to the server: asks it to say so once it has
  // them, which it does only after taking what went before. Until then the
  // image has not started: a server stopped in its tracks never answers,
  // and the image is dropped in time instead of playing when it goes on.
  void confirm_image() {
    uint64_t generation = 0;
    {
      std::lock_guard lock(shared_->mutex);
      if (shared_->started || shared_->confirming) return;
      shared_->confirming = true;
      generation = shared_->generation;
    }
    owe();
    if (auto* op = pulse().pa_stream_update_timing_info(stream_, &Player::on_confirmed,
                                                reinterpret_cast<void*>(static_cast<uintptr_t>(generation))))
      pulse().pa_operation_unref(op);
  }

  static void on_alive(pa_stream* s, int, void* self) {
    auto* p = static_cast<Player*>(self);
    if (s != p->stream_) return;
    p->heard_from_server();
    p->note_position(true);
    p->carry_out_cut();
    p->place_image();
  }

  static void on_confirmed(pa_stream* s, int success, void* generation) {
    Player* p = t_player;
    if (!p || s != p->stream_) return;
    p->heard_from_server();
    if (!success) return;
    std::lock_guard lock(p->shared_->mutex);
    Shared& sh = *p->shared_;
    if (sh.generation == static_cast<uint64_t>(reinterpret_cast<uintptr_t>(generation)) && !sh.samples.empty())
      sh.started = true;
  }

  void open_stream() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    stream_ = pulse().pa_stream_new(context_, "Nilo", &spec, nullptr);
    if (!stream_) {
      lose_server();
      return;
    }
    {
      std::lock_guard lock(shared_->mutex);
      shared_->open = true;
      shared_->written = 0;
      shared_->clock = StreamClock{};
      shared_->block = kBlockSamples;
      shared_->placed = false;
      shared_->sent = false;
      shared_->confirming = false;
    }
    last_end_ = 0;
    pulse().pa_stream_set_state_callback(stream_, &Player::on_stream_state, this);
    pulse().pa_stream_set_write_callback(stream_, &Player::on_write, this);
    pulse().pa_stream_set_latency_update_callback(stream_, &Player::on_timing, this);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = kRate * 2 * kBufferMs / 1000;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(kBlockSamples * 2);
    attr.fragsize = static_cast<uint32_t>(-1);
    // Requests as soon as a block is free, rather than a latency worked out
    // from the whole buffer: the buffer stays a quarter of a second, while
    // the server reads it in small blocks.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      PA_STREAM_EARLY_REQUESTS);
    stream_ready_ = false;
    check_at_ = now_us() + kCheckUs;
    owe();
    if (pulse().pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) lose_server();
  }

  static void on_stream_state(pa_stream* s, void* self) {
    auto* p = static_cast<Player*>(self);
    switch (pulse().pa_stream_get_state(s)) {
      case PA_STREAM_READY:
        p->stream_ready_ = true;
        // The server may grant a larger block than asked for (a floor of
        // its own); a new image goes past the block it grants.
        if (const pa_buffer_attr* attr = pulse().pa_stream_get_buffer_attr(s)) {
          std::lock_guard lock(p->shared_->mutex);
          p->shared_->block = std::max<uint64_t>(attr->minreq / 2, kBlockSamples);
        }
        p->heard_from_server();
        break;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED:
        // With the connection gone, the server went; else only the stream
        // did (its sink went away, or it was refused).
        if (pulse().pa_context_get_state(p->context_) == PA_CONTEXT_READY)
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
      const size_t heard = heard_before_end(sh.image, sh.clock.played, sh.samples.size());
      if (stream_ready_ && heard < sh.samples.size()) {
        sh.samples.erase(sh.samples.begin(), sh.samples.begin() + static_cast<ptrdiff_t>(heard));
        sh.image.skipped += heard;
        if (heard > 0) sh.handed_at = sh.clock.noted_at;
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
    bool went = false;
    p->heard_from_server();
    {
      Shared& sh = *p->shared_;
      std::lock_guard lock(sh.mutex);
      if (!sh.samples.empty() && sh.image.base >= sh.written) sh.sent = true;
      went = sh.fill(p->buffer_.data(), sh.written, n);
      if (!sh.samples.empty()) sh.placed = true;
      sh.written += n;
    }
    pulse().pa_stream_write(s, p->buffer_.data(), 2 * n, nullptr, 0, PA_SEEK_RELATIVE);
    if (went) p->confirm_image();
  }

  static void on_timing(pa_stream*, void* self) {
    auto* p = static_cast<Player*>(self);
    p->heard_from_server();
    p->note_position(true);
  }

  // Where the listener stands, for heard(), and where the server reads, for
  // taken() and for where a new image goes. `told`: the server has just
  // answered a question.
  void note_position(bool told) {
    pa_usec_t usec = 0;
    if (!stream_ || pulse().pa_stream_get_time(stream_, &usec) < 0) {
      // A word without a time in it still answers: an image waiting for it
      // goes from the clock as it stands rather than never.
      std::lock_guard lock(shared_->mutex);
      if (told) shared_->told_at = now_us();
      return;
    }
    const pa_timing_info* timing = pulse().pa_stream_get_timing_info(stream_);
    const uint64_t played = samples_in_usec(static_cast<int64_t>(usec));
    uint64_t held = 0, since = 0;
    std::optional<uint64_t> index;
    if (timing) {
      held = samples_in_usec(static_cast<int64_t>(timing->sink_usec));
      if (!timing->read_index_corrupt && timing->read_index >= 0) {
        index = static_cast<uint64_t>(timing->read_index) / 2;
        const int64_t age = timing->playing ? static_cast<int64_t>(pulse().pa_timeval_age(&timing->timestamp)) : 0;
        since = samples_in_usec(std::min(age, kAgeLimitUs));
      }
    }
    const uint64_t read = server_read(played, held, index, since);
    const int64_t now = now_us();
    std::lock_guard lock(shared_->mutex);
    shared_->clock = StreamClock{read, played, now, timing && timing->playing};
    if (told) shared_->told_at = now;
  }

  // A stream whose last image ended long enough ago lets go of the server.
  void check() {
    check_at_ = now_us() + kCheckUs;
    note_position(false);
    bool over = false;
    {
      std::lock_guard lock(shared_->mutex);
      Shared& sh = *shared_;
      if (!sh.samples.empty()) last_end_ = std::max<uint64_t>(last_end_, sh.image.base + sh.samples.size());
      over = sh.written >= last_end_ + kLingerSamples;
      if (over) sh.end_image();
    }
    if (over) drop_stream();
  }

  // Before a stream goes with a server that does not answer: silence over
  // what the server holds from where the listener last was, in case it takes
  // it in before it sees the stream go.
  void silence_what_is_left() {
    if (!stream_ || !stream_ready_) return;
    uint64_t from = 0, to = 0;
    {
      std::lock_guard lock(shared_->mutex);
      from = shared_->clock.played;
      to = shared_->written;
    }
    if (from >= to) return;
    buffer_.assign(static_cast<size_t>(to - from), 0);
    pulse().pa_stream_write(stream_, buffer_.data(), 2 * buffer_.size(), nullptr, static_cast<int64_t>(2 * from),
                    PA_SEEK_ABSOLUTE);
  }

  void drop_stream() {
    if (!stream_) return;
    pulse().pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pulse().pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pulse().pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
    pulse().pa_stream_disconnect(stream_);
    pulse().pa_stream_unref(stream_);
    stream_ = nullptr;
    stream_ready_ = false;
    std::lock_guard lock(shared_->mutex);
    Shared& sh = *shared_;
    sh.open = false;
    sh.written = 0;
    sh.clock = StreamClock{};
    sh.taken_at.reset();
    sh.heard_at.reset();
    sh.resume_at.reset();
    sh.cut_at.reset();
    // An image that waits for the next stream begins it, and is confirmed
    // there again.
    sh.image.base = 0;
    sh.placed = false;
    sh.sent = false;
    sh.after_cut = false;
    sh.continues = false;
    sh.started = false;
    sh.confirming = false;
    // Nothing more is owed for the stream; a server given up for its silence
    // still owes the connection.
    if (ready_ && !given_up_) sh.answers.forget();
  }

  std::shared_ptr<Shared> shared_;
  pa_mainloop* loop_;
  pa_context* context_ = nullptr;
  bool ready_ = false;
  bool has_sink_ = false;
  bool server_lost_ = false;
  bool given_up_ = false;  // the stream went for the server's silence; it has not answered since
  int64_t connect_started_ = 0;
  int64_t retry_at_ = 0;
  int64_t retry_us_ = kRetryFirstUs;
  pa_stream* stream_ = nullptr;
  bool stream_ready_ = false;
  bool stream_failed_ = false;
  int64_t check_at_ = 0;
  uint64_t last_end_ = 0;  // where the last image placed on the stream ends
  std::vector<int16_t> buffer_;
};

}  // namespace

void run_sound_thread(std::shared_ptr<Shared> shared) {
  pa_mainloop* loop = pulse().loaded ? pulse().pa_mainloop_new() : nullptr;
  if (!loop) {
    // Without libpulse the program runs silent: every play answers false.
    std::lock_guard lock(shared->mutex);
    shared->no_server = true;
    shared->end_image();
    shared->finished = true;
    shared->finished_cv.notify_all();
    return;
  }
  shared->loop.store(loop);
  Player(std::move(shared)).run();
}

}  // namespace nilora::pulse_output
