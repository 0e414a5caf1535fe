#pragma once
// What the sound output's callers and its sound thread share (audio_pulse.h
// tells the output's whole contract): the image being played and where it
// lies on the stream, what the server last said of the stream, and what the
// callers ask of the thread. The callers' side of a play and a stop is here
// too, as it only moves this state; the thread's side is the Player
// (pulse_player.h).

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/linux/stream_position.h"

struct pa_mainloop;

namespace nilora::pulse_output {

constexpr size_t kWavHeader = 44;
constexpr uint32_t kRate = kStreamRate;
constexpr int64_t kMs = 1000;  // times count microseconds
// The block the server is asked to read the stream in, as a sound card reads
// its periods: it asks for samples as soon as a block is free, and a server
// that runs its whole graph in one block size for every stream (PipeWire)
// keeps that block at most this long while the stream is open; PulseAudio
// keeps the sink's latency to it. Left to itself, PipeWire's pulse server
// works the block out from the buffer, and reads the stream in blocks of up
// to its largest (over 40 ms).
constexpr uint32_t kBlockMs = 5;
constexpr uint64_t kBlockSamples = kRate * kBlockMs / 1000;
// How far past the server's read index, as last told and carried on by the
// clock, taken() reaches, and so where a new image goes: one block, which the
// server may have read since it told its index (a server that cannot take
// back what it read would lose the image's start there), and a little for
// the sound thread's wake-up and the write's way to the server.
constexpr uint64_t kLeadMarginSamples = kRate * 3 / 1000;
// A server that owes an answer (to the connection or to an open stream, which
// it asks for samples many times a second) and has said nothing for this long
// is not answering: a sound asked for now answers false, and one it has not
// started taking within this long is dropped rather than played late. An open
// stream goes with its connection then, so that nothing written to it plays
// when the server goes on.
constexpr int64_t kAnswerLimitUs = 1000 * kMs;

int64_t now_us();

// What callers and the sound thread share, under `mutex`. Nobody calls libpulse
// holding it. Positions count samples from the start of the stream now open.
struct Shared {
  ~Shared();

  std::mutex mutex;
  // Made by the sound thread once libpulse is loaded; pa_mainloop_wakeup may
  // be called on it from any thread. Until it is there, the thread has not
  // begun its loop and finds what was asked meanwhile when it does.
  std::atomic<pa_mainloop*> loop{nullptr};

  // The image being played: its samples (freed once it is over) and where it
  // lies. After a stream the server ended, `samples` holds only what the
  // listener had not heard of it, and `image.skipped` counts what went before:
  // the next stream begins with the rest.
  std::vector<int16_t> samples;
  ImageOnStream image;
  uint64_t generation = 0;  // counts images, so that a late word on an old one is known
  int64_t handed_at = 0;    // when play() handed it over, or when its rest was due on a new stream
  bool started = false;     // the server confirmed it holds the image's first samples
  bool confirming = false;  // that confirmation is asked for
  // The server said something since the image was handed over, so it ran
  // after the call: only then does the image go to it. What goes to a server
  // stopped in its tracks waits in its socket and plays whenever it goes on,
  // however soon silence follows it there.
  bool live = false;
  bool asking_live = false;
  // When the server last told where it reads, in answer to a question. The
  // clock carried on from an older word can lag behind the server, which
  // reads ahead in blocks: an image placed from such a guess would go where
  // the server has already read, and what lies there is never heard. So an
  // image is placed only from a word given after it was handed over.
  int64_t told_at = 0;
  bool placed = false;      // the sound thread wrote it where it lies: its place is final
  bool after_cut = false;   // it goes where a stop cut the last one
  // It goes on from where the caller saw the last one taken: mixed from
  // there, its first samples are the last image's own.
  bool continues = false;
  // All of it that lies before `written` went to the server: the sound
  // thread wrote it over what the server held, or the stream's own requests
  // carried it (it began the stream, or lay ahead of all that was written).
  // Until then none of it is taken, however far the server reads: a caller
  // that mixes the next image from taken() would skip samples that never
  // went, all of a short sound when the write waits on a slow server. Once
  // sent, it is not written again: over what the server already read, that
  // would only make the sink take back and play again the sound's start.
  bool sent = false;

  // The stream now open (or opening): how far our writes reach, and the
  // server's last word on where it reads and where the listener is.
  bool open = false;
  uint64_t written = 0;
  StreamClock clock;
  uint64_t block = kBlockSamples;  // what the server granted the stream now open
  uint64_t lead() const { return block + kLeadMarginSamples; }

  // Where the answers of taken() and heard() last put the image on the
  // stream: the caller mixes the next image from there, so it goes there, not
  // a little later, which would play that little twice.
  std::optional<uint64_t> taken_at;
  std::optional<uint64_t> heard_at;
  // A stop not yet carried out: the stream is silenced from here (where the
  // listener was).
  std::optional<uint64_t> cut_at;
  // The place of the last stop, until the next image, which goes there: the
  // caller mixes it from where the listener was.
  std::optional<uint64_t> resume_at;

  // Why a play answers false: no server was found (or it has no device to
  // play on), or it owes an answer and has said nothing for a while.
  bool no_server = false;
  AnswerClock answers{kAnswerLimitUs};

  // Asks to the sound thread.
  bool image_waiting = false;  // a play handed an image over, or one may go now
  bool look_now = false;       // a play found no server: look for one at once
  bool quit = false;

  bool finished = false;  // the thread has let go of the server
  std::condition_variable finished_cv;

  // Past this the server has the samples in hand: a new image goes from here.
  uint64_t committed(int64_t now) const { return std::min(clock.read_at(now) + lead(), written); }
  uint64_t listener(int64_t now) const { return std::min(clock.listener_at(now), written); }

  // What the stream now open has taken of the image, which on it begins
  // after `image.skipped`.
  size_t taken_here(int64_t now) const {
    if (image.over) return image.length - image.skipped;
    if (!open || !sent) return 0;
    return image.taken_here(committed(now));
  }
  size_t taken(int64_t now) const { return image.skipped + taken_here(now); }

  // The image dropped, or all of it gone: its memory goes, its length stays
  // the answer to taken().
  void end_image();

  // `n` samples of the stream from position `from`: the image where it lies,
  // silence elsewhere. Answers whether any of the image went.
  bool fill(int16_t* out, uint64_t from, size_t n) const;

  // What the output's callers do, with the mutex held.
  // A play: the image handed over (a WAV file's bytes). False: refused.
  bool hand_over(const std::vector<uint8_t>& wav, int64_t now);
  // A stop.
  void cut(int64_t now);

  // Wakes the sound thread, from any thread, with or without the mutex.
  void wake();
};

}  // namespace nilora::pulse_output
