/*
 * Builds a CoreState over a freshly migrated database, in memory or in a temporary folder, and
 * runs commands against it on the calling thread. Each constructor sets the fake clock, opens a
 * connection and hands it to start, which finishes the setup. Setup failures throw, while a
 * failing command comes back in its reply so that a test can inspect it.
 */
#include "support/test_app.h"

#include <stdexcept>

#include "core/wiring.h"
#include "lib/dispatcher.h"
#include "storage/database.h"
#include "storage/migrations.h"

namespace nilora {

TestApp::TestApp(LocalDateTime local, int64_t offset_minutes) {
  fake.clock.set_offset_minutes(offset_minutes);
  fake.clock.set_local(local, 0);
  auto conn = sql::Connection::open_memory();
  if (!conn) throw std::runtime_error(conn.error().message());
  // SQLite sets foreign key enforcement per connection and normally leaves it off, so the
  // in-memory connection has to ask for it.
  if (auto r = conn->exec_batch("PRAGMA foreign_keys = 1"); !r) throw std::runtime_error(r.error().message());
  start(std::move(*conn), AppPaths{});
}

TestApp::TestApp(OnDisk on_disk) : dir_(std::filesystem::temp_directory_path() / ("nilora-test-" + new_id())) {
  fake.clock.set_utc_ms(on_disk.utc_ms);
  std::filesystem::create_directories(dir_ / "data");
  auto conn = open_database(dir_ / "data");
  if (!conn) throw std::runtime_error(conn.error().message());
  start(std::move(*conn), AppPaths{dir_ / "data", dir_ / "Documents"});
}

void TestApp::start(sql::Connection conn, AppPaths paths) {
  // Migrations need the bare connection, so they run before it is moved into the state.
  if (auto r = run_migrations(conn); !r) throw std::runtime_error(r.error().message());
  state_ = std::make_unique<CoreState>(fake.platform, std::move(paths), std::move(conn));
  install_startup_steps(state_->steps);
}

TestApp::~TestApp() {
  // The order matters: background work is stopped while the state it receives still exists, then
  // the state goes with its connection, and only then are the database files removed. The
  // error_code overload keeps a failed removal from throwing out of the destructor.
  if (state_ && state_->steps.stop_background) state_->steps.stop_background(*state_);
  state_.reset();
  if (!dir_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
}

sql::Connection& TestApp::conn() {
  // Tests run single-threaded here; the lock is only taken to reach the value.
  auto held = state_->db.file.lock_and_check();
  if (!held) throw std::runtime_error("connection lock poisoned");
  return **held;
}

void TestApp::exec(std::string_view sql) {
  if (auto r = conn().exec_batch(sql); !r) throw std::runtime_error(r.error().message());
}

int64_t TestApp::count(std::string_view sql) {
  auto r = conn().query_int64(sql);
  if (!r) throw std::runtime_error(r.error().message());
  // A count(*) is never negative, so -1 cannot be mistaken for a real count.
  return *r ? **r : -1;
}

CommandReply TestApp::call(const CommandTable& table, const std::string& name, nlohmann::json args,
                           const std::string& window) {
  const CommandFn* fn = table.find(name);
  if (!fn) return std::unexpected(command_not_found_text(name));
  return run_command(*state_, *fn, name, std::move(args), window);
}

CommandReply TestApp::call(const std::string& name, nlohmann::json args, const std::string& window) {
  // The full table is built on the first call by name and reused afterwards.
  if (!all_) {
    all_ = std::make_unique<CommandTable>();
    register_all_commands(*all_, *state_);
  }
  return call(*all_, name, std::move(args), window);
}

}  // namespace nilora
