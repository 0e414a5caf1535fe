// A stand-in for GNOME's idle monitor on a test's own session bus: answers
// GetIdletime on /org/gnome/Mutter/IdleMonitor/Core with the milliseconds
// written in the file it is given, read afresh on every call, so a test sets
// the user's idle time by writing that file. A value lower than the one
// before is input: the user-active watches (AddUserActiveWatch) fire then, as
// WatchFired, once each. Prints "ready" once it owns the name; ends on
// SIGTERM or SIGINT.

#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const char kInterface[] =
    "<node><interface name='org.gnome.Mutter.IdleMonitor'>"
    "<method name='GetIdletime'><arg type='t' name='idletime' direction='out'/></method>"
    "<method name='AddUserActiveWatch'><arg type='u' name='id' direction='out'/></method>"
    "<method name='RemoveWatch'><arg type='u' name='id' direction='in'/></method>"
    "<signal name='WatchFired'><arg type='u' name='id'/></signal>"
    "</interface></node>";

std::string g_idle_file;
GDBusConnection* g_connection = nullptr;
std::vector<guint32> g_watches;
guint32 g_next_watch = 1;
guint64 g_last_idle = 0;

// A file caught between its truncation and its new text keeps the value before.
guint64 idle_ms() {
  static guint64 last = 0;
  std::ifstream in(g_idle_file);
  unsigned long long ms = 0;
  if (in >> ms) last = ms;
  return last;
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
             GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "GetIdletime") == 0) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(t)", idle_ms()));
  } else if (g_strcmp0(method, "AddUserActiveWatch") == 0) {
    g_watches.push_back(g_next_watch);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", g_next_watch++));
  } else if (g_strcmp0(method, "RemoveWatch") == 0) {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    std::erase(g_watches, id);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

// Input: the idle time fell. Every user-active watch fires once.
gboolean look_for_input(gpointer) {
  const guint64 now = idle_ms();
  if (now < g_last_idle && g_connection) {
    for (guint32 id : g_watches)
      g_dbus_connection_emit_signal(g_connection, nullptr, "/org/gnome/Mutter/IdleMonitor/Core",
                                    "org.gnome.Mutter.IdleMonitor", "WatchFired", g_variant_new("(u)", id), nullptr);
    g_watches.clear();
  }
  g_last_idle = now;
  return G_SOURCE_CONTINUE;
}

void on_bus(GDBusConnection* connection, const gchar*, gpointer) {
  g_connection = connection;
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  g_dbus_connection_register_object(connection, "/org/gnome/Mutter/IdleMonitor/Core", info->interfaces[0], &vtable,
                                    nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(info);
}

void on_name(GDBusConnection*, const gchar*, gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
}

void on_name_lost(GDBusConnection*, const gchar*, gpointer loop) { g_main_loop_quit(static_cast<GMainLoop*>(loop)); }

gboolean on_signal(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s IDLE-MS-FILE\n", argv[0]);
    return 2;
  }
  g_idle_file = argv[1];
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_last_idle = idle_ms();
  g_timeout_add(50, look_for_input, nullptr);
  g_unix_signal_add(SIGTERM, on_signal, loop);
  g_unix_signal_add(SIGINT, on_signal, loop);
  const guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.gnome.Mutter.IdleMonitor", G_BUS_NAME_OWNER_FLAGS_NONE,
                                     on_bus, on_name, on_name_lost, loop, nullptr);
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(loop);
  return 0;
}
