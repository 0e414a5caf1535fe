#include "software_drawing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace nilora::shell {

bool is_software_renderer(std::string_view gl_renderer) {
  std::string lower(gl_renderer);
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // Mesa names its CPU drivers in the renderer string ("llvmpipe (LLVM 15.0.6,
  // 256 bits)", "softpipe", "Software Rasterizer" of swrast).
  constexpr std::array<std::string_view, 4> names = {"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  return std::ranges::any_of(names, [&](std::string_view n) { return lower.find(n) != std::string::npos; });
}

namespace {

bool has_switch(std::string_view flags, std::string_view name) {
  while (!flags.empty()) {
    const auto start = flags.find_first_not_of(" \t\n");
    if (start == std::string_view::npos) break;
    flags.remove_prefix(start);
    const auto end = std::min(flags.find_first_of(" \t\n"), flags.size());
    std::string_view word = flags.substr(0, end);
    flags.remove_prefix(end);
    // "--name=value" still names the switch.
    word = word.substr(0, word.find('='));
    if (word == name) return true;
  }
  return false;
}

}  // namespace

bool draw_frames_in_software(std::optional<std::string_view> gl_renderer, std::string_view chromium_flags,
                             bool backend_chosen) {
  if (backend_chosen) return false;
  // Past the blocklist the engine does use the software GL, and Qt has to
  // share its GL frames with it.
  if (has_switch(chromium_flags, "--ignore-gpu-blocklist") || has_switch(chromium_flags, "--ignore-gpu-blacklist"))
    return false;
  // Without any GL Qt's GL drawing could not show a page at all.
  if (!gl_renderer) return true;
  return is_software_renderer(*gl_renderer);
}

}  // namespace nilora::shell
