// Desktop services: notifications through GNotification, and the dock badge through the
// launcher-entry interface that docks on Linux listen to.
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {

// Fails when the application is not running. A missing title becomes an empty one, and the body is
// set only when given.
Result<void> GtkBackend::show_notification(const Notification& notification) {
  if (!app_) return fail("the application is not running", "gtk");
  Owned<GNotification> note(g_notification_new(notification.title.value_or("").c_str()));
  if (notification.body) g_notification_set_body(note.get(), notification.body->c_str());
  // Sending is asynchronous: the notification server's answer is not waited for.
  g_application_send_notification(G_APPLICATION(app_.get()), nullptr, note.get());
  return {};
}

// Reads the version of the running WebKitGTK library, in the form "WebKitGTK major.minor.micro".
std::string GtkBackend::platform_version() const {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

// Fails for an unknown window. The label is stored on that window and published as it stands, not
// combined with other windows' badges.
Result<void> GtkBackend::set_badge_label(std::string_view window, std::optional<std::string> label) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return fail("no window \"" + std::string(window) + "\"", "gtk");
  it->second.badge = label;
  publish_badge(label);
  return {};
}

// Returns silently without the application, without its D-Bus connection, or when
// dock_badge_update reports nothing to publish.
void GtkBackend::publish_badge(const std::optional<std::string>& label) {
  if (!app_) return;
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_.get()));
  if (!bus) return;
  auto badge = dock_badge_update(published_badge_, label);
  if (!badge) return;
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  // A badge without a count is sent as count 0 with count-visible false, which hides it.
  g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(badge->count.value_or(0)));
  g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(badge->count.has_value()));
  // The null destination broadcasts the signal; the dock matches it by the launcher's application
  // URI.
  g_dbus_connection_emit_signal(bus, nullptr, launcher_.object_path.c_str(), "com.canonical.Unity.LauncherEntry",
                                "Update", g_variant_new("(sa{sv})", launcher_.app_uri.c_str(), &props), nullptr);
}

}  // namespace platform::gtk
