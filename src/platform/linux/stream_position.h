#pragma once
// The arithmetic of the sound output's one stream, apart from the server it
// talks to: where the server reads and where the listener is, carried on by
// the clock between the server's words; how much of the image now playing
// the output has taken and the listener has heard; where a new image goes;
// what is left of an image when its stream ends; and the clock of what the
// server owes. Positions count samples (24 kHz) from the start of the stream
// now open, times microseconds of the steady clock: a millisecond is 24
// samples, too coarse a step for a sound that must go on without a jump.
//
// Nothing here locks or talks to a server: the output keeps these under its
// own mutex.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace nilora {

constexpr uint32_t kStreamRate = 24000;

// The samples that play in `usec` microseconds (truncating; none for a
// negative span).
uint64_t samples_in_usec(int64_t usec);

// The server's last word on the stream, carried on by the clock while the
// stream plays.
struct StreamClock {
  uint64_t read = 0;    // where the server reads: the listener plus what the sink holds
  uint64_t played = 0;  // where the listener is
  int64_t noted_at = 0;  // when the server said so
  bool running = false;  // the stream plays, so both move on with the clock

  uint64_t moved(int64_t now) const { return running ? samples_in_usec(now - noted_at) : 0; }
  uint64_t read_at(int64_t now) const { return read + moved(now); }
  uint64_t listener_at(int64_t now) const { return played + moved(now); }
};

// Where the server reads, from its word on the stream: the listener's place
// (`played`, a smoothed guess) plus what the sink holds (`held`), and never
// behind the read index the server gave (`index`, none when it gave none),
// carried on by what played since it gave it (`since`). The smoothed guess
// can trail the server, and a sound written behind where the server reads is
// never heard.
uint64_t server_read(uint64_t played, uint64_t held, std::optional<uint64_t> index, uint64_t since);

// The image now playing and where it lies on the stream.
struct ImageOnStream {
  uint64_t base = 0;   // where on the stream its first sample (after `skipped`) goes
  size_t length = 0;   // its whole length
  size_t skipped = 0;  // what earlier streams played of it, before this one began
  bool over = false;   // all of it went, or it was dropped

  // How much of it the stream has taken when the server's hands reach `at`.
  size_t taken_here(uint64_t at) const;
  // The same, counted from the image's first sample.
  size_t taken(uint64_t at) const { return over ? length : skipped + taken_here(at); }
  // How much of it the listener at `listener` has heard, at most what is taken.
  size_t heard(uint64_t listener, uint64_t at) const;
};

// Where on the stream a new image goes when the sound thread writes it. A
// new image continues the old one at `anchor`, the place the caller mixed it
// for. If the server may have read that place meanwhile (the thread woke
// late), what is written there would be lost with the new sound's start: the
// image goes to the nearest place the server cannot have read yet
// (`unread_now`), and what carries on from the old image is heard twice
// rather than anything cut off. Up to `slack` past the anchor it stays: the
// clock's guess of where the server reads runs ahead of the server by up to a
// block between its reads, and an image that goes on from the last one would
// make that sound jump for a place the server most likely has not read. A
// cut never moves: what follows it goes where the listener was, over what the
// server holds.
uint64_t image_start(uint64_t anchor, uint64_t unread_now, bool after_cut, uint64_t slack = 0);

// Whether an image handed over after a stop goes at the stop's place `cut`
// (where the listener was): it does while the listener has not gone on past
// that place by more than `slack`, as the caller mixed what goes on from
// there. Once it has, the place lies in the past, and a sound written there
// would lose its start, all of it for a short one: the image is a new sound
// and goes where any new sound goes.
bool cut_place_holds(uint64_t cut, uint64_t listener_now, uint64_t slack);

// When the server ends a stream: what of the image the listener had heard by
// the server's last word (`played`), which a new stream need not play again.
size_t heard_before_end(const ImageOnStream& image, uint64_t played, size_t samples_left);

// The clock of what the server owes: the connection's answers, or an open
// stream's requests for samples, which a server that plays sends many times
// a second. Asking more of a server that already owes does not restart the
// clock, and nothing but an answer from the server stops it.
class AnswerClock {
 public:
  explicit AnswerClock(int64_t limit) : limit_(limit) {}
  // Something is asked of the server: it owes from now, unless it owed already.
  void owe(int64_t now) {
    if (!since_) since_ = now;
  }
  // The server said something; with more still to come (an open stream) it
  // owes again from now.
  void answered(int64_t now, bool still_owed) { since_ = still_owed ? std::optional<int64_t>(now) : std::nullopt; }
  // Nothing is asked any more, as the connection is given up by choice.
  void forget() { since_.reset(); }
  bool owes() const { return since_.has_value(); }
  // The server has owed an answer for the limit and said nothing.
  bool stalled(int64_t now) const { return since_ && now - *since_ >= limit_; }
  // When it turns stalled, while it owes and has not yet.
  std::optional<int64_t> due() const { return since_ ? std::optional<int64_t>(*since_ + limit_) : std::nullopt; }

 private:
  int64_t limit_;
  std::optional<int64_t> since_;
};

}  // namespace nilora
