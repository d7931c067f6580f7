// What the window and webview facilities ask of GTK: window state, monitors, a web view's place,
// the developer tools. GTK speaks in logical pixels; the facilities answer physical ones.
#include <algorithm>
#include <cmath>

#include "platform/app/window_title.hpp"
#include "platform/gtk/gtk_backend.hpp"

// Last: the X headers define macros (None, Bool, Status, ...) that our headers must not see.
#include <gdk/x11/gdkx.h>

namespace platform::gtk {
namespace {

// Clamps a negative logical length to zero before scaling, so physical(-1, 2) is 0 and
// physical(800, 2) is 1600; this also turns an unset default size of -1 into 0.
std::uint32_t physical(int logical, int scale) { return static_cast<std::uint32_t>(std::max(0, logical) * scale); }

// The root-window coordinates of a surface's origin, where the display server tells them.
std::optional<PhysicalPosition> surface_origin(GdkSurface* surface) {
  // Only X11 surfaces are asked; other display backends give no position, so callers leave their
  // position fields unset.
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
  Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  ::Window child = 0;
  int x = 0;
  int y = 0;
  // Translates the surface's (0, 0) into root-window coordinates; the X server answers in device
  // pixels, so the result is used without scaling.
  if (!XTranslateCoordinates(display, gdk_x11_surface_get_xid(surface), DefaultRootWindow(display), 0, 0, &x, &y,
                             &child))
    return std::nullopt;
  return PhysicalPosition{x, y};
}

// The point of `widget`'s top-left corner in its window's coordinates.
graphene_point_t offset_in(GtkWidget* widget, GtkWidget* window) {
  graphene_point_t origin = GRAPHENE_POINT_INIT(0, 0);
  graphene_point_t out = GRAPHENE_POINT_INIT(0, 0);
  // The call fails when the two widgets share no common ancestor; the origin (0, 0) is returned
  // then.
  if (!gtk_widget_compute_point(widget, window, &origin, &out)) return origin;
  return out;
}

// Converts one monitor to physical pixels. Positions are multiplied by the scale and sizes go
// through physical(): a 1920x1080 monitor at scale 2 reports 3840x2160.
MonitorInfo monitor_info(GdkMonitor* monitor) {
  MonitorInfo info;
  int scale = gdk_monitor_get_scale_factor(monitor);
  info.scale_factor = scale;
  const char* name = gdk_monitor_get_connector(monitor);
  // The connector name is preferred and the model is the fallback; if both are null, the name
  // keeps its default.
  if (!name) name = gdk_monitor_get_model(monitor);
  if (name) info.name = name;
  GdkRectangle geometry{};
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle work = geometry;
  // The work area is read only on X11; elsewhere it equals the full geometry.
  if (GDK_IS_X11_MONITOR(monitor)) gdk_x11_monitor_get_workarea(monitor, &work);
  info.position = {geometry.x * scale, geometry.y * scale};
  info.size = {physical(geometry.width, scale), physical(geometry.height, scale)};
  info.work_position = {work.x * scale, work.y * scale};
  info.work_size = {physical(work.width, scale), physical(work.height, scale)};
  return info;
}

bool prefers_dark() {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean dark = FALSE;
  // Reads the application's dark-theme preference setting; with no default settings object, the
  // answer is light.
  if (settings) g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

}  // namespace

std::vector<std::string> GtkBackend::windows() const {
  std::vector<std::string> labels;
  // The labels come out in the order of the windows_ map.
  for (const auto& [label, entry] : windows_) labels.push_back(label);
  return labels;
}

Result<WindowInfo> GtkBackend::window_info(std::string_view label) const {
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail("no window \"" + std::string(label) + "\"", "gtk");
  GtkWindow* window = it->second.window;
  GtkWidget* widget = GTK_WIDGET(window);
  WindowInfo info;
  const char* title = gtk_window_get_title(window);
  info.title = title ? title : "";
  int scale = gtk_widget_get_scale_factor(widget);
  info.scale_factor = scale;
  int width = gtk_widget_get_width(widget);
  int height = gtk_widget_get_height(widget);
  // A window that has not been shown yet measures 0x0, so its requested default size stands in.
  if (width == 0 && height == 0) gtk_window_get_default_size(window, &width, &height);  // not shown yet
  info.outer_size = {physical(width, scale), physical(height, scale)};
  GtkWidget* content = GTK_WIDGET(it->second.content);
  // Content with zero width has not been laid out, and the inner size then falls back to the outer
  // size.
  bool laid_out = gtk_widget_get_width(content) > 0;
  info.inner_size = laid_out ? PhysicalSize{physical(gtk_widget_get_width(content), scale),
                                            physical(gtk_widget_get_height(content), scale)}
                             : info.outer_size;

  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window))) {
    if (auto origin = surface_origin(surface)) {
      // The surface may be larger than the window by the shadow the toolkit draws around it.
      double shadow_x = 0;
      double shadow_y = 0;
      gtk_native_get_surface_transform(GTK_NATIVE(window), &shadow_x, &shadow_y);
      // The shadow offset is in logical pixels and is scaled before it is added: origin (100, 50)
      // with shadow (12, 12) at scale 2 gives (124, 74).
      PhysicalPosition outer{origin->x + static_cast<std::int32_t>(std::lround(shadow_x * scale)),
                             origin->y + static_cast<std::int32_t>(std::lround(shadow_y * scale))};
      graphene_point_t inner = offset_in(content, widget);
      info.outer_position = outer;
      // The content's offset inside the window, also scaled, is added to the outer position to
      // give the inner one.
      info.inner_position = PhysicalPosition{outer.x + static_cast<std::int32_t>(std::lround(inner.x * scale)),
                                             outer.y + static_cast<std::int32_t>(std::lround(inner.y * scale))};
    }
    // Minimized state is read only from a toplevel surface; otherwise the default in WindowInfo
    // stays.
    if (GDK_IS_TOPLEVEL(surface))
      info.minimized = (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
  }
  info.fullscreen = gtk_window_is_fullscreen(window);
  info.maximized = gtk_window_is_maximized(window);
  info.focused = gtk_window_is_active(window);
  info.decorated = gtk_window_get_decorated(window);
  info.resizable = gtk_window_get_resizable(window);
  info.maximizable = info.resizable;  // GTK 4 has no separate switch
  info.minimizable = true;
  info.closable = gtk_window_get_deletable(window);
  info.always_on_top = false;  // GTK 4 cannot keep a window above others
  info.visible = gtk_widget_get_visible(widget);
  info.enabled = gtk_widget_get_sensitive(widget);
  info.theme = prefers_dark() ? Theme::dark : Theme::light;
  return info;
}

Result<void> GtkBackend::set_title(std::string_view label, std::string title) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail("no window \"" + std::string(label) + "\"", "gtk");
  // The shown_title result is turned into a std::string so that c_str gives a NUL-terminated
  // pointer, which stays valid until the end of the call's full expression.
  gtk_window_set_title(it->second.window, std::string(shown_title(title)).c_str());
  return {};
}

Result<void> GtkBackend::toggle_maximize(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) return fail("no window \"" + std::string(label) + "\"", "gtk");
  // The current maximized state picks the opposite request.
  if (gtk_window_is_maximized(it->second.window)) gtk_window_unmaximize(it->second.window);
  else gtk_window_maximize(it->second.window);
  return {};
}

std::vector<MonitorInfo> GtkBackend::monitors() const {
  std::vector<MonitorInfo> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  // Only X11 can name a primary monitor; when it does, that monitor is put first in the list.
  GdkMonitor* primary = GDK_IS_X11_DISPLAY(display) ? gdk_x11_display_get_primary_monitor(display) : nullptr;
  if (primary) out.push_back(monitor_info(primary));
  GListModel* list = gdk_display_get_monitors(display);
  for (guint i = 0, n = g_list_model_get_n_items(list); i < n; ++i) {
    // Each item from the list model comes with its own reference, which Owned holds for the loop
    // body.
    Owned<GdkMonitor> monitor(GDK_MONITOR(g_list_model_get_item(list, i)));
    // The primary monitor is compared by pointer and skipped here, so it is not listed twice.
    if (monitor.get() != primary) out.push_back(monitor_info(monitor.get()));
  }
  return out;
}

std::optional<MonitorInfo> GtkBackend::monitor_of_window(std::string_view label) const {
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(it->second.window));
  // A window that has not been realized has no surface and so no monitor.
  if (!surface) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(gdk_surface_get_display(surface), surface);
  if (!monitor) return std::nullopt;
  return monitor_info(monitor);
}

Result<WebviewBounds> GtkBackend::webview_bounds(std::string_view webview) const {
  auto view = webviews_.find(webview);
  if (view == webviews_.end()) return fail("no web view \"" + std::string(webview) + "\"", "gtk");
  auto window = windows_.find(view->second.window);
  if (window == windows_.end()) return fail("the web view has no window", "gtk");
  GtkWidget* widget = GTK_WIDGET(view->second.view);
  int scale = gtk_widget_get_scale_factor(widget);
  // The position is relative to the window that the view's record names, not to the screen. An
  // offset of (0, 38) at scale 2 gives (0, 76).
  graphene_point_t at = offset_in(widget, GTK_WIDGET(window->second.window));
  return WebviewBounds{{static_cast<std::int32_t>(std::lround(at.x * scale)), static_cast<std::int32_t>(std::lround(at.y * scale))},
                       {physical(gtk_widget_get_width(widget), scale), physical(gtk_widget_get_height(widget), scale)}};
}

Result<void> GtkBackend::toggle_devtools(std::string_view webview) {
  // This mark on the inspector object records that it is open; the "closed" handler below clears
  // it.
  static constexpr const char* SHOWN = "vellumora-inspector-shown";
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return fail("no web view \"" + std::string(webview) + "\"", "gtk");
  WebKitWebView* view = it->second.view;
  // Developer extras are switched on every time, before the inspector is fetched, so the inspector
  // can open.
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view), TRUE);
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
  if (g_object_get_data(G_OBJECT(inspector), SHOWN)) {
    webkit_web_inspector_close(inspector);  // "closed" clears the mark
    return {};
  }
  // A second mark keeps the "closed" handler connected only once for each inspector.
  if (!g_object_get_data(G_OBJECT(inspector), "vellumora-inspector-watched")) {
    g_object_set_data(G_OBJECT(inspector), "vellumora-inspector-watched", GINT_TO_POINTER(1));
    // The unary plus turns the captureless lambda into a plain function pointer that G_CALLBACK
    // can cast.
    g_signal_connect(inspector, "closed", G_CALLBACK(+[](WebKitWebInspector* self, gpointer) {
                       g_object_set_data(G_OBJECT(self), SHOWN, nullptr);
                     }),
                     nullptr);
  }
  // The mark is set before the inspector is shown, so the next toggle closes it.
  g_object_set_data(G_OBJECT(inspector), SHOWN, GINT_TO_POINTER(1));
  webkit_web_inspector_show(inspector);
  return {};
}

}  // namespace platform::gtk
