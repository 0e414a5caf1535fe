#pragma once
// Drives nilora-harness over a script of requests and gives back each
// request's answer with the events it sent, so that work scenarios read like
// the pages' calls. History can be seeded with plain SQL into the database
// file before the harness opens it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock/clock.h"
#include "storage/sqlite.h"
#include "support/harness_fixture.h"

namespace nilora::testing {

using OJson = nlohmann::ordered_json;

// One request's outcome: the events it sent, then its value or its error.
struct Reply {
  std::vector<OJson> events;
  OJson ok;
  std::string error;
  bool failed = false;

  const OJson& operator[](const char* key) const { return ok[key]; }
  // The scope words of the "data://changed" events sent.
  std::vector<std::string> changes() const {
    std::vector<std::string> out;
    for (const auto& e : events)
      if (e["event"] == "data://changed") out.push_back(e["payload"].get<std::string>());
    return out;
  }
};

class WorkHarness : public HarnessFixture {
 protected:
  std::vector<std::string> lines;

  // Adds a request; its reply is at the returned index of run()'s answer.
  size_t call(const std::string& name, const nlohmann::json& args) {
    lines.push_back(nlohmann::json{{"call", name}, {"args", args}}.dump());
    return lines.size() - 1;
  }
  size_t clock(const std::string& local) {
    lines.push_back(nlohmann::json{{"clock", local}}.dump());
    return lines.size() - 1;
  }

  // Runs the harness over the requests so far (and clears them).
  std::vector<Reply> run(const std::string& now = "2025-03-05T10:00:00", int utc_offset = 0) {
    HarnessRun r = run_harness_at(lines, now, {"--utc-offset", std::to_string(utc_offset)});
    lines.clear();
    std::vector<Reply> out;
    Reply current;
    for (const auto& line : r.out) {
      OJson j = OJson::parse(line, nullptr, false);
      EXPECT_FALSE(j.is_discarded());
      if (j.contains("event")) {
        current.events.push_back(j);
        continue;
      }
      if (j.contains("error")) {
        current.failed = true;
        current.error = j["error"].get<std::string>();
      } else {
        current.ok = j["ok"];
      }
      out.push_back(std::move(current));
      current = Reply{};
    }
    return out;
  }

  // Runs statements on the database file while no harness has it open; the
  // first call lets the harness create and migrate the file.
  void seed(const std::string& sql) {
    if (!std::filesystem::exists(data / "quillmate.sqlite3")) {
      auto saved = std::move(lines);
      lines.clear();
      run();
      lines = std::move(saved);
    }
    auto conn = sql::Connection::open(data / "quillmate.sqlite3");
    ASSERT_TRUE(conn.has_value());
    auto r = conn->exec_batch(sql);
    ASSERT_TRUE(r.has_value()) << r.error().message();
  }
  int64_t query(const std::string& sql) {
    auto conn = sql::Connection::open(data / "quillmate.sqlite3");
    EXPECT_TRUE(conn.has_value());
    auto v = conn->query_int64(sql);
    EXPECT_TRUE(v.has_value()) << (v ? "" : v.error().message());
    return v && *v ? **v : -1;
  }

  static nlohmann::json task(const std::string& text, bool priority = false, nlohmann::json project = nullptr) {
    return {{"input", {{"text", text}, {"projectId", project}, {"priority", priority}}}};
  }
  static nlohmann::json keys_of(const OJson& object) {
    auto keys = nlohmann::json::array();
    for (const auto& [k, _] : object.items()) keys.push_back(k);
    return keys;
  }
};

}  // namespace nilora::testing
