#pragma once
// A feature's own part of a state that a larger lock guards. The composition
// root hands a feature one of these (with AppState::wake_scheduler) so that
// its commands reach their part of the scheduler's memory without naming the
// whole. The lock taken is the whole's lock, so the whole's lock order holds.

#include <functional>

#include "lib/error.h"
#include "lib/lock.h"

namespace nilora {

// Runs `body` on the part while the whole's lock is held; a poisoned lock
// answers its failure and `body` does not run.
template <class Part>
using PartLock = std::function<Status(const std::function<Status(Part&)>& body)>;

// `Part` is a base (or the type) of `Whole`.
template <class Part, class Whole>
PartLock<Part> lock_part(Guarded<Whole>& whole) {
  return [&whole](const std::function<Status(Part&)>& body) -> Status {
    auto held = whole.lock();
    if (!held) return fail(held.error());
    Part& part = **held;
    return body(part);
  };
}

}  // namespace nilora
