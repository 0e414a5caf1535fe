#pragma once
// The sounds built into the program: the robot's 14 voice clips (complete
// 24 kHz mono 16-bit WAV files) and the interface tone table (JSON), both
// embedded at build time.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace nilora {

// The clip's whole WAV file; empty for a name outside the table.
std::span<const uint8_t> embedded_clip_wav(std::string_view name);
std::vector<std::string_view> embedded_clip_names();
// The tone table's JSON text, as the pages import it.
std::string_view embedded_ui_tones();

}  // namespace nilora
