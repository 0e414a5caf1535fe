#pragma once
// The desktop's sound output, as the voice module uses it: one stream of 24 kHz
// mono 16-bit samples. The output takes samples from the image it was last
// handed and passes them on towards the listener; what it has taken is heard
// whatever comes after but a stop, so a new image never cuts into a sound that
// goes on in it. No call waits on the sound server: the outputs that talk to
// one do it on their own thread.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nilora {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Plays a 24 kHz mono 16-bit WAV image in place of what the output has not
  // yet taken of the one before: the image begins right after the last sample
  // taken. The output keeps a copy. Answers at once whether it can play, as
  // far as it knows (a device to play on, or one still being reached, and
  // nothing that stopped answering); false leaves nothing playing. An image
  // that does not start soon after is dropped rather than played late.
  virtual bool play(const std::vector<uint8_t>& wav) = 0;
  // Stops playback: drops whatever the output holds that the listener has not
  // heard yet, what it passed on to the sound server included. The next image
  // begins where the listener is (where heard() last said, when asked just
  // before), so a sound that goes on in it goes on without a break.
  virtual void stop() = 0;
  // stop() and play() in one step, for a caller that cuts one sound and plays
  // what goes on of the others: an output that talks to a server on a thread
  // of its own then never carries out the stop alone, which would leave a
  // break of silence in a sound that goes on.
  virtual bool stop_and_play(const std::vector<uint8_t>& wav) {
    stop();
    return play(wav);
  }
  // How many samples of the image last handed over the output has taken; the
  // image's length once all of it has gone or it was dropped, 0 after a stop
  // or a refused play.
  // A caller that mixes a new image from here and hands it over next finds it
  // placed right after that many; should the output have taken more by the
  // time it can write the image, those are heard twice, never skipped.
  virtual size_t taken() = 0;
  // How many samples of that image the listener has heard by now, at most
  // taken(): what a stop leaves heard. Of an image fully taken and over, its
  // length.
  virtual size_t heard() = 0;
};

}  // namespace nilora
