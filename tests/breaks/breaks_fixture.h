#pragma once
// A core over an in-memory database with the break commands and scheduler
// passes at hand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheduler/pass.h"
#include "support/test_app.h"

namespace nilora::testing {

using nlohmann::json;

class BreaksTest : public ::testing::Test {
 protected:
  BreaksTest() { app.state().wake_scheduler = [this] { ++wakes; }; }

  TestApp app;
  int wakes = 0;

  json ok(const std::string& name, json args = json::object()) {
    auto r = app.call(name, std::move(args));
    EXPECT_TRUE(r) << name << ": " << (r ? "" : r.error());
    return r ? json::parse(r->dump()) : json();
  }
  std::string error_of(const std::string& name, json args = json::object()) {
    auto r = app.call(name, std::move(args));
    EXPECT_FALSE(r) << name << " answered " << (r ? r->dump() : "");
    return r ? "" : r.error();
  }
  // The scopes of the "data://changed" events sent since the last call.
  std::vector<std::string> changes() {
    std::vector<std::string> out;
    for (const auto& e : app.fake.events.take())
      if (e.event == "data://changed") out.push_back(e.payload.get<std::string>());
    return out;
  }
  // Kinds of every "nudge" message a pass sent, one list per message.
  std::vector<std::vector<std::string>> nudges() {
    std::vector<std::vector<std::string>> out;
    for (const auto& e : app.fake.events.take()) {
      if (e.event != "pet://message") continue;
      json p = e.text.empty() ? e.payload : json::parse(e.text);
      if (p["type"] == "nudge") out.push_back(p["kinds"].get<std::vector<std::string>>());
    }
    return out;
  }
  void context(int64_t idle, ContextAnswers a = {}) {
    a.idle_seconds = idle;
    app.fake.context.set(a);
  }
  Result<int64_t> tick() { return scheduler_tick(app.state()); }
  SchedulerState& state() { return **app.state().scheduler.state.lock(); }
  int64_t at(LocalDateTime t, int32_t second = 0) {
    app.fake.clock.set_local(t, second);
    return app.fake.clock.now().utc_ms;
  }
};

}  // namespace nilora::testing
