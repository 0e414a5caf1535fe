#pragma once
// A migrated in-memory core with the recording platform, and short calls for
// the note commands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_app.h"

namespace nilora::testing {

using nlohmann::json;

class NotesApp : public ::testing::Test {
 protected:
  TestApp app;

  // The answer as plain JSON, or {"error": TEXT}.
  json call(const std::string& name, json args = json::object()) {
    auto r = app.call(name, std::move(args));
    if (!r) return json{{"error", r.error()}};
    return json::parse(r->dump());
  }
  json create(const std::string& title, const std::string& text, json extra = json::object()) {
    json args = {{"input", {{"title", title}, {"text", text}}}};
    for (auto& [k, v] : extra.items()) args[k] = v;
    return call("note_create", args);
  }
  std::string sticky_new() { return call("note_sticky_new")["id"].get<std::string>(); }
  // The scope words of the change events sent since the last look.
  std::vector<std::string> changes() {
    std::vector<std::string> out;
    for (auto& e : app.fake.events.take())
      if (e.event == "data://changed") out.push_back(e.payload.get<std::string>());
    return out;
  }
  void set_clock(const char* local) { app.fake.clock.set_local(*parse_local_datetime(local), 0); }
  int64_t rows(const std::string& sql) { return app.conn().query_int64(sql)->value_or(-1); }
};

}  // namespace nilora::testing
