#pragma once
// The change event's name. Sending it is emit_changed (storage/app_state.h);
// waking the scheduler is AppState::wake_scheduler.

#include <string_view>

namespace nilora {

inline constexpr std::string_view kChangedEvent = "data://changed";

}  // namespace nilora
