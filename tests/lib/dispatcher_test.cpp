#include "lib/dispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

#include "lib/call_args.h"
#include "lib/events.h"
#include "support/test_app.h"
#include "storage/storage_commands.h"

namespace nilora {
namespace {

using nlohmann::json;

// Waits for a dispatched call's one reply.
struct Waiter {
  std::promise<CommandReply> promise;
  // Must stay below `promise`: members are initialized in declaration order, and this one reads
  // it.
  std::future<CommandReply> future = promise.get_future();
  ReplyFn fn() {
    // Captures `this`, so the Waiter has to stay alive and in place until the reply arrives. A
    // second reply would make set_value throw, since a promise is set once.
    return [this](CommandReply r) { promise.set_value(std::move(r)); };
  }
  CommandReply get() {
    EXPECT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // Takes the value out of the future, so each Waiter serves one call and one get().
    return future.get();
  }
};

class DispatcherTest : public ::testing::Test {
 protected:
  TestApp app;
  // Atomic because command bodies count up on the dispatcher's threads while the test reads it on
  // its own.
  std::atomic<int> runs{0};

  CommandTable table() {
    CommandTable t;
    // Only the storage layer's own commands: the stand-ins below take names
    // that features register for real.
    register_storage_commands(t);
    // Names of the real table's extreme lengths, standing in for their commands.
    for (const char* name : {"report", "reminder_undo_complete", "reminders_create_batch", "reminders_delete_batch",
                             "prefs_get", "reminder_snooze"}) {
      t.add(name, [this](AppState&, Args& args, const std::string&) -> CommandReply {
        auto minutes = args.payload().contains("minutes") ? args.u32("minutes") : std::optional<uint32_t>{0};
        // Has to come before both lines below: a refused argument leaves no number to dereference,
        // and `runs` counts just the calls whose arguments passed. Without `minutes` the reply is
        // 0.
        if (!args.ok()) return refuse(args);
        ++runs;
        return json(*minutes);
      });
    }
    t.add("crash_holding_db", [](AppState& s, Args&, const std::string&) -> CommandReply {
      auto held = s.db.file.lock_and_check();
      if (!held) return std::unexpected(held.error().message());
      // Thrown while `held` is still in scope, so the lock is released by unwinding, which is what
      // poisons it.
      throw std::runtime_error("fault inside the body");
    });
    return t;
  }
};

TEST_F(DispatcherTest, MatchesNamesExactly) {
  Dispatcher d(app.state(), table(), 2);
  struct Case {
    std::string name;
    bool found;
  };
  // The near misses differ by case, a space, a cut or an added character. The name with an
  // embedded NUL needs its explicit length of 10, or the string would end at the NUL and equal
  // `prefs_get`.
  for (const Case& c : std::vector<Case>{
           {"report", true},
           {"reminder_undo_complete", true},
           {"reminders_create_batch", true},
           {"reminders_delete_batch", true},
           {"prefs_get", true},
           {"Report", false},
           {"prefs_Get", false},
           {"prefs_get ", false},
           {" prefs_get", false},
           {"prefs", false},
           {"prefs_get_", false},
           {"reminders_create_batchx", false},
           {"", false},
           {std::string("prefs_get\0", 10), false},
           {std::string(40, 'x'), false},
       }) {
    Waiter w;
    int before = runs.load();
    // The result tells whether the name is known; an unknown name still gets its reply through the
    // callback.
    bool started = d.invoke(c.name, json::object(), "settings", w.fn());
    EXPECT_EQ(started, c.found) << c.name;
    CommandReply r = w.get();
    if (c.found) {
      EXPECT_TRUE(r) << c.name;
      EXPECT_EQ(runs.load(), before + 1) << c.name;
    } else {
      // A long name is not sent back whole.
      const std::string shown = c.name.size() > 32 ? c.name.substr(0, 24) + "..." : c.name;
      // Forty x's come back as 24 x's and "...", while the 23 characters of
      // `reminders_create_batchx` are within 32 and come back whole.
      EXPECT_EQ(r, std::unexpected("command " + shown + " not found"));
      EXPECT_EQ(runs.load(), before) << c.name << ": nothing may run";
    }
  }
  d.shutdown();
}

TEST_F(DispatcherTest, BadArgumentsStopBeforeTheBody) {
  Dispatcher d(app.state(), table(), 2);
  // A negative number, a fraction and a number given as text: none is read as an unsigned integer.
  for (json minutes : {json(-5), json(2.5), json("10")}) {
    Waiter w;
    ASSERT_TRUE(d.invoke("reminder_snooze", json{{"minutes", minutes}}, "pet", w.fn()));
    CommandReply r = w.get();
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("invalid args `minutes` for command `reminder_snooze`: ")) << r.error();
  }
  EXPECT_EQ(runs.load(), 0);

  // Arguments nested deeper than any real record are refused whole.
  json deep = json::array();
  // Moved at each step, so the growing nest is not copied level by level.
  for (int i = 0; i < 100000; ++i) deep = json::array({std::move(deep)});
  Waiter w;
  // `minutes` is valid here, so the depth of `x` is the one reason to refuse.
  d.invoke("reminder_snooze", json{{"minutes", 5}, {"x", std::move(deep)}}, "pet", w.fn());
  EXPECT_EQ(w.get(), CommandReply(std::unexpected("command reminder_snooze arguments are nested too deeply")));
  json fine = json::array();
  for (int i = 0; i < 60; ++i) fine = json::array({std::move(fine)});
  Waiter ok;
  d.invoke("reminder_snooze", json{{"minutes", 5}, {"x", std::move(fine)}}, "pet", ok.fn());
  EXPECT_EQ(ok.get(), CommandReply(json(5)));
  // Just the call with the 60 wrappings ran; the deep one never reached the body.
  EXPECT_EQ(runs.load(), 1);
  d.shutdown();
}

TEST_F(DispatcherTest, ArgumentTextLongerThanAnyCommandTakesIsRefusedUnreadWhileOtherCallsGoOn) {
  Dispatcher d(app.state(), table(), 2);
  // Not JSON at all: a text that were read would answer that it cannot be.
  const std::string huge(10 * 1024 * 1024, '[');
  Waiter refused;
  // True although the call is refused: the name is known, and the refusal travels in the reply.
  ASSERT_TRUE(d.invoke_text("reminder_snooze", huge, "pet", refused.fn()));
  // Answered before the call returns, on the caller's thread, by length alone.
  ASSERT_EQ(refused.future.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_EQ(refused.get(), CommandReply(std::unexpected(call_too_large_text("reminder_snooze"))));
  EXPECT_EQ(call_too_large_text("note_save"), "command note_save arguments are too large");
  Waiter unknown;
  // The name is looked up before the size matters, so the same huge text gets "not found" here.
  EXPECT_FALSE(d.invoke_text("no_such_command", huge, "pet", unknown.fn()));
  EXPECT_EQ(unknown.get(), CommandReply(std::unexpected("command no_such_command not found")));

  // Up to the limit the text is read (on a worker) and the command runs.
  std::string padded = R"({"minutes":7})";
  // JSON allows trailing spaces, so the text stays valid at exactly the limit.
  padded.resize(kMaxCallArgsBytes, ' ');
  Waiter read;
  d.invoke_text("reminder_snooze", padded, "pet", read.fn());
  EXPECT_EQ(read.get(), CommandReply(json(7)));
  Waiter broken;
  d.invoke_text("reminder_snooze", R"({"minutes":nul})", "pet", broken.fn());
  // The error names the argument whose value could not be parsed, not just the text as a whole.
  EXPECT_EQ(broken.get(), CommandReply(std::unexpected(invalid_arg_text("reminder_snooze", "minutes", "invalid literal"))));
  Waiter other;
  d.invoke_text("prefs_get", "{}", "pet", other.fn());
  EXPECT_TRUE(other.get());
  // The padded call and `prefs_get`; the refused, unknown and broken ones add nothing.
  EXPECT_EQ(runs.load(), 2);
  d.shutdown();
}

TEST_F(DispatcherTest, RepliesAreJsonValuesOrTexts) {
  Dispatcher d(app.state(), table(), 2);
  Waiter w;
  d.invoke("db_status", json::object(), "settings", w.fn());
  // Pins the schema version, so a change to that number has to be made here too.
  EXPECT_EQ(w.get(), CommandReply(json{{"schemaVersion", 19}}));
  d.shutdown();

  // Success without a value becomes JSON null, which keeps it apart from an error; errors become
  // their bare message.
  EXPECT_EQ(to_reply(Status{}), CommandReply(json(nullptr)));
  EXPECT_EQ(to_reply(Result<std::string>(std::string("C:/x.json"))), CommandReply(json("C:/x.json")));
  EXPECT_EQ(to_reply(Result<int>(fail(AppError::invalid("unknown setting")))),
            CommandReply(std::unexpected("unknown setting")));
  EXPECT_EQ(to_reply(Status(fail(AppError::not_found()))), CommandReply(std::unexpected("not found")));
}

TEST_F(DispatcherTest, AFaultWhileHoldingTheConnectionPoisonsItForGood) {
  Dispatcher d(app.state(), table(), 2);
  Waiter crash;
  d.invoke("crash_holding_db", json::object(), "settings", crash.fn());
  // The caller gets a general text; the exception's own message is not passed on.
  EXPECT_EQ(crash.get(), CommandReply(std::unexpected("command crash_holding_db failed unexpectedly")));
  EXPECT_TRUE(app.state().db.file.poisoned());
  // Asked twice to show that a refused attempt does not clear the poison.
  for (int i = 0; i < 2; ++i) {
    Waiter w;
    d.invoke("db_status", json::object(), "settings", w.fn());
    EXPECT_EQ(w.get(), CommandReply(std::unexpected("database is busy after an earlier crash")));
  }
  // Other commands still run.
  Waiter other;
  d.invoke("report", json::object(), "settings", other.fn());
  EXPECT_TRUE(other.get());
  d.shutdown();
}

TEST_F(DispatcherTest, CommandsRunConcurrently) {
  // Two calls that each wait for the other to have started: a dispatcher that
  // ran them one after the other would never let either finish.
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  CommandTable t;
  t.add("meet", [&](AppState&, Args&, const std::string&) -> CommandReply {
    std::unique_lock lock(m);
    ++started;
    cv.notify_all();
    // Waiting gives up `m`, which lets the second call in to raise `started` to 2 and wake the
    // first. Run one after the other, the first would time out and answer false.
    bool met = cv.wait_for(lock, std::chrono::seconds(30), [&] { return started == 2; });
    return json(met);
  });
  Dispatcher d(app.state(), std::move(t), 4);
  Waiter a, b;
  d.invoke("meet", json::object(), "pet", a.fn());
  d.invoke("meet", json::object(), "pet", b.fn());
  EXPECT_EQ(a.get(), CommandReply(json(true)));
  EXPECT_EQ(b.get(), CommandReply(json(true)));
  d.shutdown();
}

TEST_F(DispatcherTest, AfterShutdownCallsStillGetOneAnswer) {
  Dispatcher d(app.state(), table(), 1);
  d.shutdown();
  Waiter w;
  // The name is still found after shutdown, hence true, but the reply is an error and the body
  // does not run.
  EXPECT_TRUE(d.invoke("report", json::object(), "pet", w.fn()));
  EXPECT_FALSE(w.get());
  EXPECT_EQ(runs.load(), 0);
}

TEST(CommandTable, RefusesADuplicateName) {
  CommandTable t;
  t.add("a", [](AppState&, Args&, const std::string&) -> CommandReply { return json(nullptr); });
  EXPECT_THROW(t.add("a", [](AppState&, Args&, const std::string&) -> CommandReply { return json(nullptr); }),
               std::logic_error);
  // The failed add leaves the table as it was, with one entry.
  EXPECT_EQ(t.names(), std::vector<std::string>{"a"});
}

TEST(ChangeEvent, GoesToEveryWindowAsAJsonString) {
  TestApp app;
  emit_changed(app.state(), "reminders");
  emit_changed(app.state(), "notes");
  auto events = app.fake.events.take();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].event, "data://changed");
  EXPECT_EQ(events[0].target, "*");
  EXPECT_EQ(events[0].payload.dump(), "\"reminders\"");
  EXPECT_EQ(events[1].payload, json("notes"));
}

TEST(ChangeEvent, AFailedSendIsIgnored) {
  struct Broken final : EventSink {
    void emit(std::string_view, std::string_view, const nlohmann::json&) override {
      throw std::runtime_error("no windows");
    }
  } broken;
  TestApp app;
  // Only the event sink is replaced; the other services are the fake ones of `app`, which
  // therefore has to outlive `state`.
  Platform p{app.fake.clock, broken, app.fake.window_visibility, app.fake.opener};
  AppState state(p, {}, sql::Connection{});
  EXPECT_NO_THROW(emit_changed(state, "all"));
}

TEST(SchedulerWake, APokeBeforeTheWaitIsKeptOnce) {
  Scheduler s;
  poke_scheduler(s);
  poke_scheduler(s);
  EXPECT_TRUE(scheduler_wait(s, 30));  // returns at once: the flag was set
  // The first wait cleared the flag, so two pokes add up to one wake.
  EXPECT_FALSE(**s.wake.lock());
  EXPECT_FALSE(scheduler_wait(s, 0));  // no poke since: times out at once
}

TEST(SchedulerWake, APoisonedWakeLockSkipsTheWork) {
  Scheduler s;
  s.wake.poison();
  poke_scheduler(s);                    // sets nothing
  EXPECT_FALSE(scheduler_wait(s, 30));  // returns at once
}

TEST(Locks, AnExceptionWhileHeldPoisonsOnlyThatLock) {
  Guarded<int> a, b;
  try {
    auto held = a.lock();
    ASSERT_TRUE(held);
    auto other = b.lock();
    // Released before the throw, so `b` is no longer held during unwinding, while `a` still is.
    other->unlock();
    throw std::runtime_error("x");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(a.poisoned());
  EXPECT_FALSE(b.poisoned());
  auto again = a.lock();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "database is busy after an earlier crash");
  // A holder that leaves normally while another exception is already in
  // flight elsewhere does not poison.
  Guarded<int> c;
  try {
    throw std::runtime_error("outer");
  } catch (...) {
    // This scope ends normally inside the handler, so no exception unwinds through the guard.
    auto held = c.lock();
  }
  EXPECT_FALSE(c.poisoned());
}

}  // namespace
}  // namespace nilora
