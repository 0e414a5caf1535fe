#pragma once
// The change event and the scheduler's wake-up.

#include <cstdint>
#include <string_view>

namespace nilora {

struct AppState;
struct Scheduler;

inline constexpr std::string_view kChangedEvent = "data://changed";

// Sends "data://changed" with the scope word as a JSON string to every window.
// Call it only after the connection and scheduler-state locks are released.
// A failed send is dropped: the change itself stands.
void emit_changed(AppState& app, std::string_view scope);

// Sets the wake flag and wakes the scheduler thread so its next pass runs at
// once. Does nothing when the wake lock is poisoned.
void poke_scheduler(Scheduler& s);

// Waits until the wake flag is set or `seconds` have passed, then clears the
// flag. A poke made before the wait makes it return at once. Answers true when
// woken by a poke; returns at once (false) when the wake lock is poisoned.
bool scheduler_wait(Scheduler& s, int64_t seconds);

}  // namespace nilora
