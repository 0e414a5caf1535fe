#pragma once
// Whether Qt should draw the web views' frames without OpenGL.
//
// On a software GL (Mesa's llvmpipe and kin) the web engine's GPU blocklist
// keeps the page off the GPU anyway, so Qt composing each page frame with GL
// only burns the CPU a second time: every frame wakes llvmpipe's worker
// threads, which preempt the main thread. Qt's software scene graph draws the
// same pixels for a fraction of the cost. A real GPU, a user who lifted the
// blocklist, or a user who chose Qt Quick's backend keeps Qt's default.

#include <optional>
#include <string_view>

namespace nilora::shell {

// `gl_renderer` is GL_RENDERER of a context made the way Qt makes its own,
// or nothing when no GL context could be made at all. `chromium_flags` is
// QTWEBENGINE_CHROMIUM_FLAGS as the user set it; `backend_chosen` says
// whether the user named a Qt Quick backend (QT_QUICK_BACKEND, QSG_RHI_BACKEND).
bool draw_frames_in_software(std::optional<std::string_view> gl_renderer, std::string_view chromium_flags,
                             bool backend_chosen);

bool is_software_renderer(std::string_view gl_renderer);

}  // namespace nilora::shell
