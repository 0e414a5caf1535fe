#pragma once
// Quiet mode, the pause of check-ins and the report of both with the day's
// wrap-up. None of it is stored. The commands and the tray share
// pause_nudges and set_quiet_mode.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "lib/commands.h"
#include "lib/error.h"
#include "quiet/state.h"
#include "storage/settings/nudge_kind.h"

namespace nilora {

struct AppState;

// The parts of the scheduler's memory quiet mode and the pause touch, under
// the scheduler's one lock. The wrap-up belongs to the day; it is only read.
struct QuietParts {
  QuietState& quiet;
  // The waiting check-ins, dropped by a pause.
  std::vector<NudgeKind>& pending_kinds;
  std::optional<int64_t>& pending_since;
  std::optional<int64_t>& welcome_until;
  const std::optional<LocalDateTime>& wrapped_until;
};
using QuietLock = std::function<Status(const std::function<Status(QuietParts)>& body)>;

// What the quiet commands need besides the lock: stopping the voice clip,
// called while the scheduler lock is held.
struct QuietHooks {
  QuietLock lock;
  std::function<void()> stop_voice_clip = [] {};
};

// {pausedUntilMs, dnd, wrappedUntil}; a passed pause or wrap-up reads null.
nlohmann::ordered_json quiet_state_json(const QuietParts& parts, const ClockReading& now);
Result<nlohmann::ordered_json> quiet_snapshot(AppState& app, const QuietLock& lock);

// Sets (minutes > 0) or ends (0) the pause, dropping waiting check-ins and a
// welcome-back; wakes the scheduler and tells the pages "quiet" also when the
// lock is poisoned.
void pause_nudges(AppState& app, const QuietLock& lock, uint32_t minutes);

// Turns quiet mode on or off; on stops the voice clip. A poisoned lock
// answers its error and touches nothing else.
Status set_quiet_mode(AppState& app, const QuietHooks& hooks, bool on);

void register_quiet_commands(CommandTable& table, QuietHooks hooks);

}  // namespace nilora
