/*
 * Keeps one set of context answers behind a mutex and turns it into what the probes report. JSON
 * patches go in through apply() and come back out through to_json(), both driven by the same key
 * table, while probe() and scan_in_call() each work from a copy taken by get().
 */
#include "support/fake_context.h"

#include <utility>

namespace nilora {

namespace {

// Ties a JSON key to the bool it sets, so a new flag needs one table row to be both read and
// written.
struct Flag {
  const char* key;
  bool ContextAnswers::*member;
};

constexpr Flag kFlags[] = {
    {"notPresent", &ContextAnswers::not_present},       {"busy", &ContextAnswers::busy},
    {"quietTime", &ContextAnswers::quiet_time},         {"remoteSession", &ContextAnswers::remote_session},
    {"batterySaver", &ContextAnswers::battery_saver},   {"unknown", &ContextAnswers::unknown},
    {"micInUse", &ContextAnswers::mic_in_use},          {"camInUse", &ContextAnswers::cam_in_use},
};

}  // namespace

std::string FakeContext::apply(const nlohmann::json& patch) {
  if (!patch.is_object()) return "context must be an object";
  std::lock_guard lock(mutex_);
  // Changes go to a copy that is stored after the last key passes: {"busy": true, "nope": 1}
  // leaves busy as it was.
  ContextAnswers next = answers_;
  for (const auto& [key, value] : patch.items()) {
    if (key == "idleSeconds") {
      if (!value.is_number_integer() || value.get<int64_t>() < 0) return "idleSeconds must be a whole number of seconds";
      next.idle_seconds = value.get<int64_t>();
      continue;
    }
    bool known = false;
    for (const Flag& f : kFlags) {
      if (key != f.key) continue;
      if (!value.is_boolean()) return std::string(f.key) + " must be true or false";
      next.*(f.member) = value.get<bool>();
      known = true;
    }
    if (!known) return "unknown context key " + key;
  }
  answers_ = next;
  return {};
}

nlohmann::json FakeContext::to_json() const {
  std::lock_guard lock(mutex_);
  nlohmann::json j = {{"idleSeconds", answers_.idle_seconds}};
  for (const Flag& f : kFlags) j[f.key] = answers_.*(f.member);
  return j;
}

UserContext FakeContext::probe() {
  const ContextAnswers a = get();
  UserContext ctx;
  // set() takes any number, and a negative one cast straight to unsigned would become an enormous
  // idle time.
  ctx.idle_secs = a.idle_seconds < 0 ? 0 : static_cast<uint64_t>(a.idle_seconds);
  ctx.not_present = a.not_present;
  ctx.busy = a.busy;
  ctx.quiet_time = a.quiet_time;
  ctx.remote_session = a.remote_session;
  ctx.battery_saver = a.battery_saver;
  ctx.unknown = a.unknown;
  return ctx;
}

CallScan FakeContext::scan_in_call() {
  const ContextAnswers a = get();
  // The `unknown` answer reaches probe() alone; the call scan reports a definite result whatever
  // it is set to.
  return {.in_call = a.mic_in_use || a.cam_in_use, .unknown = false};
}

}  // namespace nilora
