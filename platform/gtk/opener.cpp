// The system opener: an address goes to the handler the desktop has chosen for its scheme.
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {

Result<void> GtkBackend::open_uri(const std::string& uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "no application handles the address";
    if (error) g_error_free(error);
    return fail(message, "gio");
  }
  return {};
}

}  // namespace platform::gtk
