// A stand-in for GNOME's idle monitor on a test's own session bus: answers
// GetIdletime on /org/gnome/Mutter/IdleMonitor/Core with the milliseconds
// written in the file it is given, read afresh on every call, so a test sets
// the user's idle time by writing that file. Prints "ready" once it owns the
// name; ends on SIGTERM or SIGINT.

#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

const char kInterface[] =
    "<node><interface name='org.gnome.Mutter.IdleMonitor'>"
    "<method name='GetIdletime'><arg type='t' name='idletime' direction='out'/></method>"
    "</interface></node>";

std::string g_idle_file;

guint64 idle_ms() {
  std::ifstream in(g_idle_file);
  unsigned long long ms = 0;
  in >> ms;
  return ms;
}

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
             GDBusMethodInvocation* invocation, gpointer) {
  if (g_strcmp0(method, "GetIdletime") == 0)
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(t)", idle_ms()));
  else
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
}

void on_bus(GDBusConnection* connection, const gchar*, gpointer) {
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
  g_unix_signal_add(SIGTERM, on_signal, loop);
  g_unix_signal_add(SIGINT, on_signal, loop);
  const guint owner = g_bus_own_name(G_BUS_TYPE_SESSION, "org.gnome.Mutter.IdleMonitor", G_BUS_NAME_OWNER_FLAGS_NONE,
                                     on_bus, on_name, on_name_lost, loop, nullptr);
  g_main_loop_run(loop);
  g_bus_unown_name(owner);
  g_main_loop_unref(loop);
  return 0;
}
