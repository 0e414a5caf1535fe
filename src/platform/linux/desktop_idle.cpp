#include "platform/linux/desktop_idle.h"

#include <gio/gio.h>
#include <pthread.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace nilora {

namespace {

// Input moves the idle time on by the second; a few seconds' lag is far below
// what the readers of the idle time tell apart (3 s pause, 300 s away).
constexpr auto kAskEvery = std::chrono::seconds(2);
constexpr int kCallTimeoutMs = 1000;

struct Unref {
  void operator()(GDBusConnection* c) const { g_object_unref(c); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;

// A connection of our own: GLib's shared session-bus object would end the
// process when the bus goes away, and could start a bus where none runs.
Connection connect_session_bus() {
  const auto address = session_bus_address();
  if (!address) return nullptr;
  GError* error = nullptr;
  GDBusConnection* c = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (!c) {
    g_clear_error(&error);
    return nullptr;
  }
  g_dbus_connection_set_exit_on_close(c, FALSE);
  return Connection(c);
}

// One method without arguments answering one unsigned number; none when the
// service is not there, refuses or answers another shape.
std::optional<uint64_t> ask(GDBusConnection* c, const char* name, const char* path, const char* interface,
                            const char* method, const char* reply_type) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(c, name, path, interface, method, nullptr,
                                                G_VARIANT_TYPE(reply_type), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                                kCallTimeoutMs, nullptr, &error);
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

std::optional<uint64_t> ask_idle_secs(GDBusConnection* c) {
  if (auto ms = ask(c, "org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                    "org.gnome.Mutter.IdleMonitor", "GetIdletime", "(t)"))
    return *ms / 1000;
  return ask(c, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
             "GetSessionIdleTime", "(u)");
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

DesktopIdle::DesktopIdle() {
  try {
    thread_ = std::jthread([this](std::stop_token stop) {
      pthread_setname_np(pthread_self(), "desktop idle");
      run(stop);
    });
  } catch (const std::system_error&) {
    // No thread: nobody will answer, as on a desktop without the services.
    reading_.asked = true;
  }
}

DesktopIdle::~DesktopIdle() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  wake_.notify_all();
  thread_.join();
}

DesktopIdleReading DesktopIdle::latest() const {
  std::lock_guard lock(mutex_);
  return reading_;
}

void DesktopIdle::run(std::stop_token stop) {
  Connection bus;
  while (!stop.stop_requested()) {
    if (bus && g_dbus_connection_is_closed(bus.get())) bus.reset();
    if (!bus) bus = connect_session_bus();
    const std::optional<uint64_t> idle = bus ? ask_idle_secs(bus.get()) : std::nullopt;
    std::unique_lock lock(mutex_);
    reading_ = {.asked = true, .idle_secs = idle};
    wake_.wait_for(lock, stop, kAskEvery, [] { return false; });
  }
}

}  // namespace nilora
