#include "platform/linux/desktop_idle.h"

#include <gio/gio.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/linux/library_loader.h"

namespace nilora {

namespace {

// GIO (with GObject and what they bring: GModule, libmount, libblkid,
// libselinux) is loaded when the bus is first asked: at start, where a bus is
// named, whether it answers at all (a few milliseconds), and for the idle time
// only in a Wayland session without the compositor's idle notices. GLib
// itself is the toolkit's already.
#define NILORA_GIO_FUNCTIONS(X) \
  X(g_object_unref) \
  X(g_cancellable_new) \
  X(g_cancellable_cancel) \
  X(g_dbus_connection_call_sync) \
  X(g_dbus_connection_new_for_address) \
  X(g_dbus_connection_new_for_address_finish) \
  X(g_dbus_connection_set_exit_on_close) \
  X(g_dbus_connection_is_closed) \
  X(g_dbus_connection_signal_subscribe) \
  X(g_dbus_connection_signal_unsubscribe)

struct GioApi {
  NILORA_GIO_FUNCTIONS(NILORA_LIBRARY_FIELD)
  std::expected<void, std::string> loaded;
};

const GioApi& gio() {
  return load_once<GioApi>([](GioApi& table) {
    return load_library({"libgio-2.0.so.0"}, {NILORA_GIO_FUNCTIONS(NILORA_LIBRARY_ENTRY)});
  });
}

// Input moves the idle time on by the second; a few seconds' lag is far below
// what the readers of the idle time tell apart (3 s pause, 300 s away).
constexpr gint64 kAskEveryMs = 2000;
constexpr int kCallTimeoutMs = 1000;

constexpr char kMonitorName[] = "org.gnome.Mutter.IdleMonitor";
constexpr char kMonitorPath[] = "/org/gnome/Mutter/IdleMonitor/Core";

struct Unref {
  void operator()(GDBusConnection* c) const { gio().g_object_unref(c); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;

// One method call answering one unsigned number; none when the service is not
// there, refuses, answers another shape or not within its limit.
std::optional<uint64_t> ask(GDBusConnection* c, GCancellable* cancel, const char* name, const char* path,
                            const char* interface, const char* method, const char* reply_type) {
  GError* error = nullptr;
  GVariant* reply = gio().g_dbus_connection_call_sync(c, name, path, interface, method, nullptr,
                                                G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                kCallTimeoutMs, cancel, &error);
  if (!reply) {
    g_clear_error(&error);
    return std::nullopt;
  }
  uint64_t value = 0;
  if (g_variant_type_equal(G_VARIANT_TYPE(reply_type), G_VARIANT_TYPE("(t)"))) {
    guint64 v = 0;
    g_variant_get(reply, "(t)", &v);
    value = v;
  } else {
    guint32 v = 0;
    g_variant_get(reply, "(u)", &v);
    value = v;
  }
  g_variant_unref(reply);
  return value;
}

std::optional<uint64_t> ask_idle_secs(GDBusConnection* c, GCancellable* cancel) {
  if (auto ms = ask(c, cancel, kMonitorName, kMonitorPath, kMonitorName, "GetIdletime", "(t)")) return *ms / 1000;
  return ask(c, cancel, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
             "GetSessionIdleTime", "(u)");
}

// A connection attempt's outcome, filled on the connecting thread's context.
// Left behind (never freed) when the caller goes while the attempt is in
// flight: the attempt still writes to it when it ends.
struct Attempt {
  GDBusConnection* connection = nullptr;
  bool done = false;
};

void on_connected(GObject*, GAsyncResult* result, gpointer data) {
  auto* attempt = static_cast<Attempt*>(data);
  GError* error = nullptr;
  attempt->connection = gio().g_dbus_connection_new_for_address_finish(result, &error);
  g_clear_error(&error);
  attempt->done = true;
}

// A connection attempt's time limit, on the connecting thread's context.
struct Limit {
  GCancellable* cancellable = nullptr;
  bool passed = false;
};

gboolean cancel_attempt(gpointer data) {
  auto* limit = static_cast<Limit*>(data);
  limit->passed = true;
  gio().g_cancellable_cancel(limit->cancellable);
  return G_SOURCE_REMOVE;
}

gboolean round_over(gpointer flag) {
  *static_cast<bool*>(flag) = true;
  return G_SOURCE_REMOVE;
}

// A connection of our own: GLib's shared session-bus object would end the
// process when the bus goes away, and could start a bus where none runs.
// Made asynchronously on `context`, so that both its limit and `stop` cut it
// short. `limit_passed` tells whether the limit ended it.
GDBusConnection* connect_session_bus(GMainContext* context, unsigned limit_ms, const std::atomic<bool>& stop,
                                     bool* limit_passed = nullptr) {
  const auto address = session_bus_address();
  if (!address || !gio().loaded) return nullptr;
  auto* attempt = new Attempt;
  Limit limit{.cancellable = gio().g_cancellable_new()};
  gio().g_dbus_connection_new_for_address(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, limit.cancellable, on_connected, attempt);
  GSource* timer = g_timeout_source_new(limit_ms);
  g_source_set_callback(timer, cancel_attempt, &limit, nullptr);
  g_source_attach(timer, context);
  while (!attempt->done && !stop.load()) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  gio().g_cancellable_cancel(limit.cancellable);
  gio().g_object_unref(limit.cancellable);
  if (limit_passed) *limit_passed = limit.passed;
  if (!attempt->done) return nullptr;  // the caller goes; the attempt ends on its own
  GDBusConnection* c = attempt->connection;
  delete attempt;
  if (c) gio().g_dbus_connection_set_exit_on_close(c, FALSE);
  return c;
}

}  // namespace

std::optional<std::string> session_bus_address() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return std::string(a);
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const std::filesystem::path socket = std::filesystem::path(runtime) / "bus";
    std::error_code ec;
    if (std::filesystem::is_socket(socket, ec)) return "unix:path=" + socket.string();
  }
  return std::nullopt;
}

SessionBusAnswer ask_session_bus(std::chrono::milliseconds limit) {
  if (!session_bus_address() || !gio().loaded) return SessionBusAnswer::unknown;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  const std::atomic<bool> never{false};
  bool limit_passed = false;
  GDBusConnection* c = connect_session_bus(context, static_cast<unsigned>(limit.count()), never, &limit_passed);
  if (c) gio().g_object_unref(c);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  if (c) return SessionBusAnswer::answers;
  return limit_passed ? SessionBusAnswer::silent : SessionBusAnswer::refuses;
}

DesktopIdle::DesktopIdle() : context_(g_main_context_new()) {
  if (!gio().loaded) {
    // Without GIO nobody will answer, as on a desktop without the services.
    reading_.asked = true;
    return;
  }
  cancel_ = gio().g_cancellable_new();
  try {
    thread_ = std::thread([this] {
      pthread_setname_np(pthread_self(), "desktop idle");
      run();
    });
  } catch (const std::system_error&) {
    // No thread: nobody will answer, as on a desktop without the services.
    reading_.asked = true;
  }
}

DesktopIdle::~DesktopIdle() {
  stop_.store(true);
  if (cancel_) gio().g_cancellable_cancel(cancel_);
  g_main_context_wakeup(context_);
  if (thread_.joinable()) thread_.join();
  if (cancel_) gio().g_object_unref(cancel_);
  g_main_context_unref(context_);
}

DesktopIdleReading DesktopIdle::latest() const {
  std::lock_guard lock(mutex_);
  return reading_;
}

void DesktopIdle::set_return_wake(std::function<void()> wake) { return_.set(std::move(wake)); }

void DesktopIdle::watch_for_return() {
  if (!return_.arm()) nudge();  // newly armed: the reader places its watch now
}

void DesktopIdle::nudge() {
  nudged_.store(true);
  g_main_context_wakeup(context_);
}

GDBusConnection* DesktopIdle::connect() { return connect_session_bus(context_, kConnectLimitMs, stop_); }

void DesktopIdle::on_watch_fired(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* args,
                                 void* data) {
  auto* self = static_cast<DesktopIdle*>(data);
  if (!g_variant_is_of_type(args, G_VARIANT_TYPE("(u)"))) return;
  guint32 id = 0;
  g_variant_get(args, "(u)", &id);
  if (id == 0 || id != self->watch_) return;
  self->watch_ = 0;  // the monitor drops a user-active watch once it fired
  self->watch_fired_ = true;
  self->nudged_.store(true);
}

// A fresh answer; a return (the watch fired, or the idle time fell below the
// last answer) wakes whoever waits for it, once the answer is there to read.
void DesktopIdle::publish(std::optional<uint64_t> idle, bool returned) {
  {
    std::lock_guard lock(mutex_);
    if (idle && reading_.idle_secs && *idle < *reading_.idle_secs) returned = true;
    reading_ = {.asked = true, .idle_secs = idle};
  }
  if (returned) return_.fire();
}

// Until the next round is due, the reader goes, or something asks for it sooner.
void DesktopIdle::wait_round() {
  bool over = false;
  GSource* timer = g_timeout_source_new(static_cast<guint>(kAskEveryMs));
  g_source_set_callback(timer, round_over, &over, nullptr);
  g_source_attach(timer, context_);
  while (!over && !stop_.load() && !nudged_.exchange(false)) g_main_context_iteration(context_, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
}

void DesktopIdle::run() {
  g_main_context_push_thread_default(context_);
  Connection bus;
  guint subscription = 0;
  auto drop_bus = [&] {
    if (subscription) gio().g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
    subscription = 0;
    watch_ = 0;
    bus.reset();
  };
  while (!stop_.load()) {
    if (bus && gio().g_dbus_connection_is_closed(bus.get())) drop_bus();
    if (!bus) {
      bus.reset(connect());
      if (bus)
        subscription = gio().g_dbus_connection_signal_subscribe(bus.get(), kMonitorName, kMonitorName, "WatchFired",
                                                          kMonitorPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          on_watch_fired, this, nullptr);
    }
    if (stop_.load()) break;
    const std::optional<uint64_t> idle = bus ? ask_idle_secs(bus.get(), cancel_) : std::nullopt;
    publish(idle, std::exchange(watch_fired_, false));
    if (bus && watch_ == 0 && return_.armed())
      watch_ = static_cast<uint32_t>(
          ask(bus.get(), cancel_, kMonitorName, kMonitorPath, kMonitorName, "AddUserActiveWatch", "(u)").value_or(0));
    wait_round();
  }
  drop_bus();
  g_main_context_pop_thread_default(context_);
}

}  // namespace nilora
