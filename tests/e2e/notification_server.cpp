// A stand-in desktop notification server for end-to-end tests: owns
// org.freedesktop.Notifications on the session bus and prints every notification it receives
// as one JSON line {"app": …, "summary": …, "body": …} on standard output.
#include <gio/gio.h>

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

namespace {

// Notify takes app name, replaces id, icon, summary, body, actions, hints and timeout, and answers
// with an id. The object is registered with interfaces[0], so this interface has to stay the first
// one in the node.
const char* INTROSPECTION = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

// Each Notify gets the next id. The replaces argument is read but never used, so a replacing
// notification still gets a fresh id.
guint next_id = 1;

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  std::string name = method;
  if (name == "Notify") {
    const gchar *app, *icon, *summary, *body;
    guint replaces;
    // The "&s" parts borrow strings from params, so they are valid only until this call returns.
    // Actions, hints and timeout are skipped by passing nullptr.
    g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body, nullptr, nullptr, nullptr);
    nlohmann::json line = {{"app", app}, {"summary", summary}, {"body", body}};
    // Each notification is one dumped JSON line, so a test can parse standard output line by line.
    std::printf("%s\n", line.dump().c_str());
    // Flushed at once so a test reading through a pipe sees the line now, not when the buffer
    // fills.
    std::fflush(stdout);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", next_id++));
  } else if (name == "GetCapabilities") {
    // The list ends with nullptr, as the "^as" format needs, and "body" is the only capability
    // listed.
    const gchar* caps[] = {"body", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "vellumora", "1", "1.2"));
  } else {
    // Any other method, CloseNotification included, gets an empty reply. This server never emits
    // NotificationClosed or ActionInvoked.
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

}  // namespace

// Lets the bus callbacks reach both the node info and the loop through one user data pointer. It
// lives on main's stack, which outlasts the loop.
struct Server {
  GDBusNodeInfo* info;
  GMainLoop* loop;
};

int main() {
  // Static so that the captureless lambdas below can use it; the unary + needs them captureless to
  // turn them into function pointers.
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  Server server{g_dbus_node_info_new_for_xml(INTROSPECTION, nullptr), g_main_loop_new(nullptr, FALSE)};
  // REPLACE asks to take the name over from a running owner. On bus acquired the object is
  // registered, on name acquired the ready line is printed, and on name lost the loop quits.
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_REPLACE,
      +[](GDBusConnection* bus, const gchar*, gpointer data) {
        auto* s = static_cast<Server*>(data);
        // Registering here, before the name is owned, means the object already answers by the time
        // a test sees the ready line.
        g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications", s->info->interfaces[0], &vtable,
                                          nullptr, nullptr, nullptr);
      },
      +[](GDBusConnection*, const gchar*, gpointer) {
        // Tells the test that the name is owned, so notifications sent from now on reach this
        // process.
        std::printf("{\"ready\": true}\n");
        std::fflush(stdout);
      },
      +[](GDBusConnection*, const gchar*, gpointer data) { g_main_loop_quit(static_cast<Server*>(data)->loop); },
      &server, nullptr);
  g_main_loop_run(server.loop);
  return 0;
}
