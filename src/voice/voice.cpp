/*
 * Plays a voice clip and an interface sound together by mixing what is left of each into one WAV
 * image for the output. Starts and stops go through mix_and_play, which moves both tracks on by
 * what the output has taken, applies the change and builds the next image, all under the voice
 * lock. The play commands first pass gated, which checks the window, the user's context, the
 * settings and the pet state. Housekeeping clears the tracks once the output has taken their last
 * sample.
 */
#include "voice/voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>

#include <nlohmann/json.hpp>

#include "storage/app_state.h"
#include "storage/settings/store.h"
#include "voice/clips.h"
#include "voice/profile.h"

namespace nilora {
namespace {

// 12 bytes of RIFF and WAVE, 24 of the "fmt " chunk and 8 before the samples. mix_wav writes this
// layout, and clip_samples relies on the embedded clips having it too.
constexpr size_t kWavHeader = 44;
constexpr int64_t kReactionGapMs = 2500;

// One tone of a sound: `at` and `ms` are its start and length in milliseconds. Notes may overlap;
// they are added together.
struct Note {
  float hz = 0;
  uint32_t at = 0;
  uint32_t ms = 0;
  float gain = 0;
};

// Parsed once, on the first interface sound; a broken table gives no sounds.
const std::map<std::string, std::vector<Note>, std::less<>>& tone_table() {
  static const auto table = [] {
    std::map<std::string, std::vector<Note>, std::less<>> out;
    auto j = nlohmann::json::parse(embedded_ui_tones(), nullptr, false);
    // A syntax error gives a discarded value, which is no object either.
    if (!j.is_object()) return out;
    try {
      for (const auto& [name, notes] : j.items()) {
        std::vector<Note> list;
        for (const auto& n : notes)
          list.push_back({n.at("hz").get<float>(), n.at("at").get<uint32_t>(), n.at("ms").get<uint32_t>(),
                          n.at("gain").get<float>()});
        out.emplace(name, std::move(list));
      }
    } catch (...) {
      // One malformed note empties the whole table, so it never holds just a part of the sounds.
      out.clear();
    }
    return out;
  }();
  return table;
}

// Low byte first, as WAV wants it, whatever the machine's own order: 0x1234 is stored as 34 12.
void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Takes exactly four bytes, which is why "fmt " carries its space.
void put_text(std::vector<uint8_t>& b, const char* s) { b.insert(b.end(), s, s + 4); }

}  // namespace

// The span points into the track's samples and is valid only while they stay. With 1000 samples,
// 600 played and 300 taken, the last 100 remain; at or past the end it is empty, since subspan
// must not start beyond the size.
std::span<const int16_t> track_remaining(const VoiceTrack& track, size_t taken) {
  const size_t played = track.played + taken;
  if (played >= track.samples.size()) return {};
  return std::span<const int16_t>(track.samples).subspan(played);
}

std::vector<uint8_t> mix_wav(std::span<const MixInput> inputs) {
  size_t length = 0;
  // The longest input sets the length; a shorter one adds nothing after its end.
  for (const auto& in : inputs) length = std::max(length, in.samples.size());
  std::vector<int32_t> acc(length, 0);
  for (const auto& in : inputs) {
    const int32_t gain = static_cast<int32_t>(std::min<uint32_t>(in.gain, 100));
    // Summed in 32 bits, because two full-scale samples exceed 16. A sample of 1000 at gain 50
    // adds 500.
    for (size_t k = 0; k < in.samples.size(); ++k) acc[k] += in.samples[k] * gain / 100;
  }
  std::vector<uint8_t> wav;
  wav.reserve(kWavHeader + 2 * length);
  const auto data = static_cast<uint32_t>(2 * length);
  put_text(wav, "RIFF");
  // This size leaves out the first 8 bytes of the file: 44 - 8 = 36, plus the samples.
  put32(wav, 36 + data);
  put_text(wav, "WAVE");
  put_text(wav, "fmt ");
  // The chunk's 16 bytes: PCM, one channel, samples per second, bytes per second, bytes per sample
  // frame and bits per sample. They depend on each other, so a new sample format changes several
  // of them.
  put32(wav, 16);
  put16(wav, 1);
  put16(wav, 1);
  put32(wav, kVoiceRate);
  put32(wav, kVoiceRate * 2);
  put16(wav, 2);
  put16(wav, 16);
  put_text(wav, "data");
  put32(wav, data);
  wav.resize(kWavHeader + 2 * length);
  uint8_t* p = wav.data() + kWavHeader;
  for (int32_t s : acc) {
    // Clamping keeps a loud sum loud: 40000 becomes 32767, where plain narrowing would wrap it to
    // -25536.
    const auto v = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(s, -32768, 32767)));
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
  }
  return wav;
}

// The caller holds the voice lock. `change` may set or reset tracks. False means there was
// something to play but no output took it; both tracks are gone then.
bool mix_and_play(VoiceState& v, AudioOutput* out, const std::function<void(VoiceState&)>& change) {
  // The new image begins where the output stands in the one it plays now.
  const bool playing = out && !v.mixed_wav.empty();
  const size_t taken = playing ? out->taken() : 0;
  std::optional<VoiceTrack>* slots[] = {&v.voice_track, &v.ui_track};
  // Each track as it was: its samples (to know it again after `change`), where
  // it stood before this image, and whether it has samples still to come.
  const int16_t* had[] = {nullptr, nullptr};
  size_t before[] = {0, 0};
  bool left[] = {false, false};
  for (size_t i = 0; i < 2; ++i) {
    auto& track = *slots[i];
    if (!track) continue;
    had[i] = track->samples.data();
    before[i] = track->played;
    // Moved on before `change` runs, so a track it keeps resumes where the output stopped taking.
    // The cap matters for the shorter of two tracks, which ends before the image does.
    track->played = std::min(track->played + taken, track->samples.size());
    left[i] = track->played < track->samples.size();
  }
  if (change) change(v);
  // The buffer's address tells whether a track is still the same one. This needs `change` to have
  // the new samples ready before it lets the old go, as the start functions do; otherwise a freed
  // address could come back and a replaced track would pass as kept.
  const auto stayed = [&](size_t i) { return *slots[i] && had[i] && (*slots[i])->samples.data() == had[i]; };
  // A track that went, or was replaced, with samples still to come is cut.
  const bool cut = playing && ((left[0] && !stayed(0)) || (left[1] && !stayed(1)));
  if (cut) {
    // The stop drops what the listener has not heard yet, of every track: the
    // ones that stay go on from where the listener is, their ends included.
    const size_t heard = std::min(out->heard(), taken);
    // Example: a track stood at 1000, the output took 500 and the listener heard 300. It had been
    // moved to 1500 and now goes back to 1300, so the 200 samples the stop drops are sent again.
    for (size_t i = 0; i < 2; ++i)
      if (stayed(i)) (*slots[i])->played = std::min(before[i] + heard, (*slots[i])->samples.size());
  }
  MixInput inputs[2];
  size_t count = 0;
  for (auto* slot : slots) {
    if (!*slot) continue;
    auto rest = track_remaining(**slot, 0);
    // A finished track leaves its slot here, so a slot still filled below has samples to come.
    if (rest.empty()) {
      slot->reset();
      continue;
    }
    inputs[count++] = {rest, (*slot)->gain};
  }
  if (count == 0) {
    // Nothing to come: what the output took is on its way to the listener
    // and goes on to its end.
    if (cut) out->stop();
    // The swap gives the memory back, which clear() would not. An empty image is also how the next
    // call knows that nothing plays.
    std::vector<uint8_t>().swap(v.mixed_wav);
    return true;
  }
  v.mixed_wav = mix_wav(std::span<const MixInput>(inputs, count));
  // Without a cut the new image simply goes on from what the output has taken; with one, the old
  // sound must stop first.
  if (out && (cut ? out->stop_and_play(v.mixed_wav) : out->play(v.mixed_wav))) return true;
  // Even the track that `change` left alone goes, so that the state reads as silent and no later
  // call resumes it.
  v.voice_track.reset();
  v.ui_track.reset();
  std::vector<uint8_t>().swap(v.mixed_wav);
  return false;
}

std::span<const int16_t> clip_samples(std::string_view name) {
  auto wav = embedded_clip_wav(name);
  // Also the way out for an unknown name, whose file is empty.
  if (wav.size() < kWavHeader) return {};
  uint32_t data = 0;
  // Offset 40 holds the byte count of the samples. It is read in the machine's byte order, as the
  // samples are, so this relies on a little-endian machine.
  std::memcpy(&data, wav.data() + 40, 4);
  // Capped at the bytes really there, so a header that claims more cannot lead past the end of the
  // clip.
  data = std::min<uint32_t>(data, static_cast<uint32_t>(wav.size() - kWavHeader));
  // The embedded files are aligned, so the samples after the header are too.
  return {reinterpret_cast<const int16_t*>(wav.data() + kWavHeader), data / 2};
}

Result<std::vector<int16_t>> synth_ui_sound(std::string_view name) {
  const auto& table = tone_table();
  auto it = table.find(name);
  if (it == table.end()) return fail(AppError::invalid("unknown sound"));
  uint32_t end_ms = 0;
  for (const auto& n : it->second) end_ms = std::max(end_ms, n.at + n.ms);
  // 24 samples per millisecond. Notes at 0 for 50 ms and at 40 for 60 ms end at 100 ms, which
  // makes 2400 samples.
  std::vector<float> buf(24 * static_cast<size_t>(end_ms), 0.0f);
  // 4 ms, or 96 samples, over which a note fades in, so that it does not begin with a click.
  const float attack = 24000.0f * 0.004f;
  constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
  for (const auto& note : it->second) {
    const size_t offset = 24 * static_cast<size_t>(note.at);
    const size_t n = 24 * static_cast<size_t>(note.ms);
    // A note of 0 ms never enters the loop, so the division by n has no zero case.
    for (size_t i = 0; i < n && offset + i < buf.size(); ++i) {
      const float t = static_cast<float>(i) / 24000.0f;
      const float p = static_cast<float>(i) / static_cast<float>(n);
      // The tone plus its octave at a fifth of the strength; dividing by 1.2, their sum, keeps the
      // wave within -1 and 1.
      const float wave = (std::sin(two_pi * note.hz * t) + 0.2f * std::sin(2.0f * two_pi * note.hz * t)) / 1.2f;
      // The envelope falls fast and reaches silence at the note's end: halfway, 0.5 * exp(-2.25)
      // leaves about 5 percent. Added, not assigned, because notes can overlap.
      buf[offset + i] += note.gain * 0.3f * (1.0f - p) * std::exp(-4.5f * p) *
                         std::min(static_cast<float>(i) / attack, 1.0f) * wave;
    }
  }
  std::vector<int16_t> out(buf.size());
  for (size_t i = 0; i < buf.size(); ++i)
    out[i] = static_cast<int16_t>(std::clamp(buf[i], -1.0f, 1.0f) * 32767.0f);
  return out;
}

Result<bool> start_voice_clip(Voice& voice, AudioOutput* out, int64_t now_ms, std::string_view name,
                              VoiceKind kind, uint32_t volume) {
  auto samples = clip_samples(name);
  // Checked before the volume, so an unknown name is an error even when muted.
  if (samples.empty()) return fail(AppError::invalid("unknown Nilo voice"));
  if (volume == 0) return false;
  auto held = voice.state.lock();
  if (!held) return fail(held.error());
  VoiceState& v = **held;
  // Only reactions wait, but for the last clip of whatever kind. After a clip at 10,000 ms a
  // reaction at 12,000 is dropped and one at 12,500 plays.
  if (kind == VoiceKind::Reaction && v.last_clip_at && now_ms - *v.last_clip_at < kReactionGapMs) return false;
  if (!mix_and_play(v, out, [&](VoiceState& s) {
        s.voice_track = VoiceTrack{std::vector<int16_t>(samples.begin(), samples.end()), 0, std::min(volume, 100u)};
      }))
    return fail(AppError::invalid("Nilo's voice couldn't play. Check your sound output."));
  // Set only once the output has taken the clip, so a failed one does not hold back the next
  // reaction.
  v.last_clip_at = now_ms;
  return true;
}

Result<bool> start_ui_sound(Voice& voice, AudioOutput* out, std::vector<int16_t> samples, uint32_t volume) {
  if (volume == 0) return false;
  auto held = voice.state.lock();
  if (!held) return fail(held.error());
  // An output that fails gives false here, where a voice clip gives an error.
  return mix_and_play(**held, out, [&](VoiceState& v) {
    v.ui_track = VoiceTrack{std::move(samples), 0, std::min(volume, 100u)};
  });
}

// An interface sound still playing is mixed again without the voice and goes on.
void stop_voice_clip(Voice& voice, AudioOutput* out) {
  auto held = voice.state.lock();
  if (!held) return;
  (void)mix_and_play(**held, out, [](VoiceState& v) { v.voice_track.reset(); });
}

void stop_all_sounds(Voice& voice, AudioOutput* out) {
  auto held = voice.state.lock();
  if (!held) return;
  (void)mix_and_play(**held, out, [](VoiceState& v) {
    v.voice_track.reset();
    v.ui_track.reset();
  });
}

bool sound_housekeeping(Voice& voice, AudioOutput* out) {
  auto held = voice.state.lock();
  if (!held) return false;
  VoiceState& v = **held;
  // Counts what was taken, not heard: the tail may still be on its way to the listener, so the
  // output is not stopped here.
  const size_t taken = out && !v.mixed_wav.empty() ? out->taken() : 0;
  const auto left = [&](const std::optional<VoiceTrack>& t) { return t && !track_remaining(*t, taken).empty(); };
  if (left(v.voice_track) || left(v.ui_track)) return false;
  // Already silent. Answering true would report the same end again on every pass.
  if (!v.voice_track && !v.ui_track && v.mixed_wav.empty()) return false;
  v.voice_track.reset();
  v.ui_track.reset();
  std::vector<uint8_t>().swap(v.mixed_wav);
  return true;
}

void drop_voice(Voice& voice, AudioOutput* out) {
  // Also when poisoned: the process is ending, and its sound ends with it.
  if (out) out->stop();
  auto held = voice.state.lock();
  if (!held) return;
  (*held)->voice_track.reset();
  (*held)->ui_track.reset();
  std::vector<uint8_t>().swap((*held)->mixed_wav);
}

bool pet_window_hidden(WindowHost& windows, std::string_view window) {
  return window == "pet" && !windows.is_visible("pet");
}

VoiceSounds::~VoiceSounds() { drop_voice(voice_, platform_.audio); }

void VoiceSounds::stop_voice_clip() {
  nilora::stop_voice_clip(voice_, platform_.audio);
  if (next_) next_->stop_voice_clip();
}

void VoiceSounds::stop_all_sounds() {
  nilora::stop_all_sounds(voice_, platform_.audio);
  if (next_) next_->stop_all_sounds();
}

void VoiceSounds::housekeeping() {
  // The housekeeping comes first in the condition, so it runs even when there is no next to tell;
  // next_ hears of an end only on the pass that cleared something.
  if (sound_housekeeping(voice_, platform_.audio) && next_) next_->stop_all_sounds();
}

// ---- Commands

namespace {

// The gates: the pet window, then the user-context probe (before any lock: a
// desktop probe may start a process, and the connection must not wait on
// it), then the settings and the pet state under the connection and
// scheduler locks, which stay held while the sound starts: starting one never
// waits on the sound server (the output only takes a copy and wakes its own
// thread), so a hung server holds up no other command. A sound's gate asks
// the probe only what it reads (busy, quiet time), so that the first click
// after a pause does not wait on the session's state.
enum class ProbeNeed { whole, busy_or_quiet };

template <class Allowed, class Start>
CommandReply gated(AppState& app, const PetStateGate& pet_state, const std::string& window, ProbeNeed need,
                   Allowed allowed, Start start) {
  if (pet_window_hidden(app.platform.window_visibility, window)) return nlohmann::ordered_json(false);
  ContextProbe* probe = app.platform.context;
  const UserContext ctx = !probe                           ? UserContext{}
                          : need == ProbeNeed::busy_or_quiet ? probe->probe_busy_or_quiet()
                                                             : probe->probe();
  // The lambda's end lets go of the connection before the reply is built.
  Result<bool> r = [&]() -> Result<bool> {
    auto conn = app.db.file.lock_and_check();
    if (!conn) return fail(conn.error());
    auto prefs = load_settings(**conn);
    if (!prefs) return fail(prefs.error());
    return pet_state([&](const VoiceGateView& pet) -> Result<bool> {
      // A closed gate is an ordinary false, not an error. `start` takes the voice lock inside this
      // call, which keeps the order connection, scheduler, voice.
      if (!allowed(*prefs, pet, ctx)) return false;
      return start(*prefs);
    });
  }();
  return to_reply(std::move(r));
}

std::optional<VoiceKind> read_kind(Args& args) {
  auto word = args.text("kind");
  if (!word) return std::nullopt;
  static constexpr std::string_view kWords[] = {"message", "reaction", "preview"};
  // The index becomes the kind, so the words must stand in the order of VoiceKind.
  for (size_t i = 0; i < std::size(kWords); ++i)
    if (*word == kWords[i]) return static_cast<VoiceKind>(i);
  args.fail("kind", "unknown variant `" + caller_name(*word) + "`, expected one of `message`, `reaction`, `preview`");
  return std::nullopt;
}

// {name?: string or null, personality?: string, chattiness?: string}; other keys are ignored.
std::optional<nlohmann::json> read_patch(Args& args) {
  auto patch = args.json("patch");
  if (!patch) return std::nullopt;
  if (!patch->is_object()) {
    args.fail("patch", "invalid type: expected struct ProfilePatch");
    return std::nullopt;
  }
  // Only types are checked here; update_profile judges the values. A null is allowed for the name
  // but not for the two words below.
  if (auto it = patch->find("name"); it != patch->end() && !it->is_null() && !it->is_string()) {
    args.fail("patch", "invalid type for `name`: expected a string or null");
    return std::nullopt;
  }
  for (const char* key : {"personality", "chattiness"}) {
    if (auto it = patch->find(key); it != patch->end() && !it->is_string()) {
      args.fail("patch", std::string("invalid type for `") + key + "`: expected a string");
      return std::nullopt;
    }
  }
  return patch;
}

}  // namespace

// The handlers keep a reference to `voice`, so it must outlive the table; each play command has
// its own copy of `pet_state`.
void register_voice_commands(CommandTable& table, Voice& voice, PetStateGate pet_state) {
  table.add("voice_play", [&voice, pet_state](AppState& app, Args& args, const std::string& window) -> CommandReply {
    auto clip = args.text("clip");
    auto kind = read_kind(args);
    if (!args.ok()) return refuse(args);
    // Read only after args.ok(): for an unknown word read_kind records a failure before it answers
    // nothing.
    const VoiceKind k = *kind;
    return gated(
        app, pet_state, window, ProbeNeed::whole,
        [&](const Prefs& p, const VoiceGateView& pet, const UserContext& ctx) {
          // A preview gets past focus alone; a meeting, quiet time or an absent user stops it like
          // any other clip.
          return p.voice_enabled && p.voice_volume > 0 && !pet.meeting && !pet.dnd && !pet.away &&
                 (!pet.focus || k == VoiceKind::Preview) && !ctx.not_present && !ctx.busy && !ctx.quiet_time;
        },
        [&](const Prefs& p) {
          return start_voice_clip(voice, app.platform.audio, app.platform.clock.monotonic_ms(), *clip, k,
                                  p.voice_volume);
        });
  });

  table.add("voice_stop", [&voice](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    stop_voice_clip(voice, app.platform.audio);
    return nlohmann::ordered_json(nullptr);
  });

  table.add("ui_sound", [&voice, pet_state](AppState& app, Args& args, const std::string& window) -> CommandReply {
    auto sound = args.text("sound");
    if (!args.ok()) return refuse(args);
    return gated(
        app, pet_state, window, ProbeNeed::busy_or_quiet,
        [&](const Prefs& p, const VoiceGateView& pet, const UserContext& ctx) {
          // Uses only the context fields its narrower probe asks for. A test of ctx.not_present
          // here would need ProbeNeed::whole.
          return p.action_sounds && p.voice_volume > 0 && !pet.meeting && !pet.dnd && !ctx.busy && !ctx.quiet_time;
        },
        [&](const Prefs& p) -> Result<bool> {
          // Made only once the gate is open, so an unknown sound name answers false while it is
          // closed and an error otherwise.
          auto samples = synth_ui_sound(*sound);
          if (!samples) return fail(samples.error());
          return start_ui_sound(voice, app.platform.audio, std::move(*samples), p.voice_volume);
        });
  });
}

void register_profile_commands(CommandTable& table) {
  table.add("profile_get", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    if (!args.ok()) return refuse(args);
    auto conn = app.db.file.lock_and_check();
    if (!conn) return std::unexpected(conn.error().message());
    auto p = read_profile(**conn, app.now());
    if (!p) return std::unexpected(p.error().message());
    return profile_to_json(*p);
  });

  table.add("profile_set", [](AppState& app, Args& args, const std::string&) -> CommandReply {
    auto patch = read_patch(args);
    if (!args.ok()) return refuse(args);
    // The lambda releases the connection before emit_changed, so whoever reacts by reading the
    // profile does not find it still held by this command.
    Result<Profile> p = [&]() -> Result<Profile> {
      auto conn = app.db.file.lock_and_check();
      if (!conn) return fail(conn.error());
      return update_profile(**conn, app.now(), *patch);
    }();
    if (!p) return std::unexpected(p.error().message());
    // Reached only after the commit, so a refused patch announces nothing.
    emit_changed(app, "profile");
    return profile_to_json(*p);
  });
}

}  // namespace nilora
