#pragma once
// The robot's voice clips and the pages' interface sounds. The output plays
// one stream, so the two tracks are mixed from "now" into one WAV image on
// every change: a clip goes on from where it is when a tone joins it, and the
// other way about. Every track change and every hand-over to the output
// happens under the Voice lock.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/commands.h"
#include "lib/error.h"
#include "platform/platform.h"
#include "voice/state.h"

namespace nilora {

inline constexpr uint32_t kVoiceRate = 24000;

// The samples of a track still to go once the output has taken `taken` of the
// image now playing; empty once all of it has gone.
std::span<const int16_t> track_remaining(const VoiceTrack& track, size_t taken);

struct MixInput {
  std::span<const int16_t> samples;
  uint32_t gain = 100;  // above 100 counts as 100
};
// The WAV image (44-byte header, 24 kHz mono 16-bit) of the inputs summed,
// each scaled by gain / 100 (truncating), clamped to 16 bits.
std::vector<uint8_t> mix_wav(std::span<const MixInput> inputs);

// Moves the tracks on by what the output has taken, lets `change` replace or
// drop tracks (a new one starts at its first sample), drops the finished ones,
// mixes what is left and hands it to the output in place of what it has not
// taken yet, so a sound that goes on goes on without a break. A track that
// `change` replaced or dropped with samples still to come is cut: the output
// is stopped, and the tracks that stay go on from what the listener has heard.
// Otherwise nothing is stopped: what the output took is heard to its end, so a
// stop with nothing left to cut changes nothing the listener hears. Nothing
// left answers true. A refused image leaves no track behind: a sound that did
// not start must not start later with another. Called with the Voice lock
// held; `out` may be null (no output: answers false).
bool mix_and_play(VoiceState& v, AudioOutput* out, const std::function<void(VoiceState&)>& change = {});

// A clip's samples; empty for a name outside the table.
std::span<const int16_t> clip_samples(std::string_view name);

// An interface tone, synthesised in single precision from the tone table.
// "unknown sound" for a name outside it.
Result<std::vector<int16_t>> synth_ui_sound(std::string_view name);

enum class VoiceKind { Message, Reaction, Preview };

// Starts a clip as the voice track. False for volume 0 and for a reaction
// within 2.5 s of the last clip start; "unknown Nilo voice" and the
// sound-output failure are errors.
Result<bool> start_voice_clip(Voice& voice, AudioOutput* out, int64_t now_ms, std::string_view name,
                              VoiceKind kind, uint32_t volume);
// Replaces the interface-sound track and answers whether the mix started.
Result<bool> start_ui_sound(Voice& voice, AudioOutput* out, std::vector<int16_t> samples, uint32_t volume);

// The stops: the voice clip, or both tracks. Only a track with samples still
// to come is cut. Both do nothing when the Voice lock is poisoned.
void stop_voice_clip(Voice& voice, AudioOutput* out);
void stop_all_sounds(Voice& voice, AudioOutput* out);
// End of a scheduler pass: once the output has taken all of both tracks, frees
// the tracks and the image. The output is not stopped: what it has taken is
// still on its way to the listener. Answers whether it freed anything.
bool sound_housekeeping(Voice& voice, AudioOutput* out);
// At the end of the process: stop and free everything.
void drop_voice(Voice& voice, AudioOutput* out);

// True when the calling window is the pet window and it is not known to be visible.
bool pet_window_hidden(WindowHost& windows, std::string_view window);

// The sound stops that the settings, quiet mode and hiding the pet call,
// carried out on the voice state. Each stop is then passed on to `next` (the
// shell's own, when it has one) so that it can follow them.
class VoiceSounds final : public SoundStops {
 public:
  VoiceSounds(Voice& voice, Platform& platform, SoundStops* next) : voice_(voice), platform_(platform), next_(next) {}
  ~VoiceSounds() override;
  void stop_voice_clip() override;
  void stop_all_sounds() override;
  // The scheduler's end-of-pass housekeeping; passed on as a full stop.
  void housekeeping();
  SoundStops* next() const { return next_; }

 private:
  Voice& voice_;
  Platform& platform_;
  SoundStops* next_;
};

// What the gates need of the pet state the scheduler last computed.
struct VoiceGateView {
  bool meeting = false;
  bool dnd = false;
  bool away = false;
  bool focus = false;
};
// Runs `body` with the scheduler-state lock held; a poisoned lock answers
// its failure without running `body`.
using PetStateGate =
    std::function<Result<bool>(const std::function<Result<bool>(const VoiceGateView&)>& body)>;

void register_voice_commands(CommandTable& table, Voice& voice, PetStateGate pet_state);
void register_profile_commands(CommandTable& table);

}  // namespace nilora
