#pragma once
// The health-break commands: settings, status, answers, preview, less-often
// and the missed breaks.

#include <cstdint>
#include <functional>
#include <optional>

#include "breaks/state.h"
#include "clock/clock.h"
#include "lib/commands.h"
#include "lib/part_lock.h"
#include "storage/settings/nudge_kind.h"
#include "storage/settings/scheduler_prefs.h"

namespace nilora {

// What the status needs of the rest of the scheduler's memory, read under the
// same lock as the break counters.
struct SchedulerGlance {
  std::optional<int64_t> last_tick_at;  // none before the first pass
  bool focus_running = false;
  std::optional<int64_t> paused_until;
  std::optional<LocalDateTime> wrapped_until;
};

struct BreaksView {
  BreaksState& breaks;
  SchedulerGlance glance;
};

// Bound by the composition root.
struct BreaksHooks {
  // The break counters under the scheduler-state lock; take Db::file first.
  PartLock<BreaksView> lock;
  // Shows the pet window without focus and sends it "nudgePreview" for `kind`.
  std::function<void(NudgeKind)> preview;
};

void register_breaks_commands(CommandTable& table, BreaksHooks hooks);

// Minutes of counting left per kind as `nudges_status` answers them.
nlohmann::ordered_json nudges_status_json(const std::vector<NudgeSetting>& settings, const BreaksState& breaks,
                                          const SchedulerGlance& glance, const ClockReading& now,
                                          std::string_view active_from, std::string_view active_until);

}  // namespace nilora
