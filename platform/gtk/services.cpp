// Desktop services: notifications through GNotification, and the dock badge through the
// launcher-entry interface that docks on Linux listen to.
#include <algorithm>
#include <cctype>

#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {

Result<void> GtkBackend::show_notification(const Notification& notification) {
  if (!app_) return fail("the application is not running", "gtk");
  Owned<GNotification> note(g_notification_new(notification.title.value_or("").c_str()));
  if (notification.body) g_notification_set_body(note.get(), notification.body->c_str());
  // Sending is asynchronous: the notification server's answer is not waited for.
  g_application_send_notification(G_APPLICATION(app_.get()), nullptr, note.get());
  return {};
}

std::string GtkBackend::platform_version() const {
  return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

Result<void> GtkBackend::set_badge_label(std::string_view window, std::optional<std::string> label) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return fail("no window \"" + std::string(window) + "\"", "gtk");
  it->second.badge = label;
  publish_badge(label);
  return {};
}

// Docks show only a count: a whole number is published as one, anything else hides the badge.
void GtkBackend::publish_badge(const std::optional<std::string>& label) {
  if (!app_) return;
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_.get()));
  if (!bus) return;
  bool numeric = label && !label->empty() && label->size() <= 18 &&
                 std::all_of(label->begin(), label->end(), [](unsigned char c) { return std::isdigit(c); });
  gint64 count = numeric ? std::stoll(*label) : 0;
  // Docks keep what they were told: telling them the same badge again changes nothing, and on
  // a page that sets its badge on every render it costs a bus message each time.
  std::optional<long long> shown = numeric ? std::optional<long long>(count) : std::nullopt;
  if (published_badge_ == shown) return;
  published_badge_ = shown;
  GVariantBuilder props;
  g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&props, "{sv}", "count", g_variant_new_int64(count));
  g_variant_builder_add(&props, "{sv}", "count-visible", g_variant_new_boolean(numeric));
  std::string app_uri = "application://" + std::string(g_application_get_application_id(G_APPLICATION(app_.get()))) + ".desktop";
  g_dbus_connection_emit_signal(bus, nullptr, "/app/vellumora/LauncherEntry", "com.canonical.Unity.LauncherEntry",
                                "Update", g_variant_new("(sa{sv})", app_uri.c_str(), &props), nullptr);
}

}  // namespace platform::gtk
