// Malformed calls through the real dispatcher (one harness, one request per
// line): wrong types for every argument of the commands that exist, huge
// texts and batches, deep nesting, duplicate and unknown keys, NUL inside
// texts, names differing in case or space. Each is answered with an error
// or its specified acceptance; a refused call leaves the database as it was.
// Each case's arguments also seed the fuzz targets (tests/reliability/corpus).

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "child_process.h"
#include "clock/clock.h"
#include "malformed_cases.h"
#include "storage/sqlite.h"

namespace nilora::reliability {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class MalformedCalls : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("nilora-malformed-test-" + new_id());
  fs::path data = root / "data";
  void TearDown() override { fs::remove_all(root); }

  // Every stored row that a command could touch, as one text.
  std::string snapshot() {
    auto c = sql::Connection::open(data / "quillmate.sqlite3");
    EXPECT_TRUE(c);
    std::string all;
    for (const char* sql : {"SELECT * FROM reminders ORDER BY id", "SELECT * FROM reminder_events ORDER BY id",
                            "SELECT key, value, updated_at FROM preferences ORDER BY key",
                            "SELECT count(*) FROM schema_migrations"}) {
      auto st = c->prepare(sql);
      EXPECT_TRUE(st) << sql;
      while (st && st->step().value_or(false)) {
        for (int i = 0; i < st->column_count(); ++i) all += st->text(i) + "|";
        all += "\n";
      }
    }
    return all;
  }
};

TEST_F(MalformedCalls, EachIsRefusedOrAcceptedAsSpecified) {
  const auto& cases = malformed_cases();
  ASSERT_GE(cases.size(), 60u);
  Child h({NILORA_HARNESS_PATH, "--data-dir", data.string(), "--now", "2025-01-06T09:00:00"});
  auto send = [&](const std::string& line) -> json {
    EXPECT_TRUE(h.send(line));
    auto answer = h.read_answer();
    if (!answer) return json{{"error", "no answer: the harness ended"}};
    return json::parse(*answer, nullptr, false);
  };
  json made = send(R"({"call":"reminder_create","args":{"text":"the one row","due":"2025-01-07T10:00"}})");
  ASSERT_TRUE(made.contains("ok")) << made.dump();

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = snapshot();
    const std::string line = R"({"call":)" + json(c.command).dump() + R"(,"args":)" + c.args + "}";
    json answer = send(line);
    if (c.accepted) {
      ASSERT_TRUE(answer.contains("ok")) << answer.dump().substr(0, 400);
      if (c.check) c.check(answer["ok"]);
    } else {
      ASSERT_TRUE(answer.contains("error")) << answer.dump().substr(0, 400);
      EXPECT_EQ(answer["error"].get<std::string>().substr(0, c.error.size()), c.error);
      EXPECT_EQ(snapshot(), before) << "a refused call changed the database";
    }
  }
  EXPECT_EQ(h.finish(), 0);
}

}  // namespace
}  // namespace nilora::reliability
