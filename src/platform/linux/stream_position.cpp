/*
 * Turns places on the stream into counts of an image's samples, and picks where the next image
 * goes. Positions are unsigned, so their differences are taken only after a comparison shows them
 * positive.
 */
#include "platform/linux/stream_position.h"

#include <algorithm>

namespace nilora {

// 1500 microseconds make 36 samples, and 41 make none.
uint64_t samples_in_usec(int64_t usec) {
  return usec > 0 ? static_cast<uint64_t>(usec) * kStreamRate / 1000000 : 0;
}

uint64_t server_read(uint64_t played, uint64_t held, std::optional<uint64_t> index, uint64_t since) {
  return index ? std::max(played + held, *index + since) : played + held;
}

size_t ImageOnStream::taken_here(uint64_t at) const {
  if (over) return length - skipped;
  return at > base ? static_cast<size_t>(std::min<uint64_t>(at - base, length - skipped)) : 0;
}

size_t ImageOnStream::heard(uint64_t listener, uint64_t at) const {
  const size_t taken_now = taken(at);
  if (over) return taken_now;
  return std::min<size_t>(skipped + static_cast<size_t>(listener > base ? listener - base : 0), taken_now);
}

// With anchor 1000 and slack 192, an unread place of 1150 leaves the image at 1000, while 1300
// moves it to 1300.
uint64_t image_start(uint64_t anchor, uint64_t unread_now, bool after_cut, uint64_t slack) {
  return after_cut || unread_now <= anchor + slack ? anchor : unread_now;
}

bool cut_place_holds(uint64_t cut, uint64_t listener_now, uint64_t slack) { return listener_now <= cut + slack; }

size_t heard_before_end(const ImageOnStream& image, uint64_t played, size_t samples_left) {
  return played > image.base ? static_cast<size_t>(std::min<uint64_t>(played - image.base, samples_left)) : 0;
}

}  // namespace nilora
