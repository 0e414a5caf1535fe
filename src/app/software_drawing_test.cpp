/*
 * Table tests for the choice between GL and software drawing. The first checks how a renderer
 * string is classed; the second feeds such strings, with engine flags and the backend choice,
 * through the whole decision.
 */
#include "software_drawing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace nilora::shell {
namespace {

TEST(SoftwareDrawing, RendererNames) {
  struct Case {
    std::string_view renderer;
    bool software;
  };
  // The AMD row holds "LLVM" but not "llvmpipe", so matching the shorter word would wrongly class
  // a real GPU as software. The upper-case row needs the lowering step.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"LLVMPIPE", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
      {"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
      {"virgl (Mesa)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

TEST(SoftwareDrawing, Choice) {
  constexpr std::string_view llvmpipe = "llvmpipe (LLVM 15.0.6, 256 bits)";
  constexpr std::string_view intel = "Mesa Intel(R) UHD Graphics 620 (KBL GT2)";
  struct Case {
    std::optional<std::string_view> renderer;
    std::string_view flags;
    bool backend_chosen;
    bool software;
  };
  // The "-for-tests" row shows that a switch must match as a whole word, and the row with doubled
  // and trailing spaces that gaps are skipped. A chosen backend wins even with no GL.
  const Case cases[] = {
      {llvmpipe, "", false, true},
      {llvmpipe, "--process-per-site --disable-webgl", false, true},
      {llvmpipe, "--ignore-gpu-blocklist", false, false},
      {llvmpipe, "--disable-webgl  --ignore-gpu-blocklist ", false, false},
      {llvmpipe, "--ignore-gpu-blacklist", false, false},
      {llvmpipe, "--ignore-gpu-blocklist-for-tests", false, true},
      {llvmpipe, "", true, false},
      {intel, "", false, false},
      {intel, "--disable-webgl", false, false},
      {std::nullopt, "", false, true},
      {std::nullopt, "", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(draw_frames_in_software(c.renderer, c.flags, c.backend_chosen), c.software)
        << c.renderer.value_or("(no GL)") << " | " << c.flags << " | " << c.backend_chosen;
}

}  // namespace
}  // namespace nilora::shell
