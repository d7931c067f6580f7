// Windows: one GtkApplicationWindow holding one web view, both under the window's label.
#include "platform/app/configuration.hpp"
#include "platform/app/window_title.hpp"
#include "platform/core/startup_trace.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {

WebKitWebView* make_webview(GtkBackend& backend, const WindowSettings& settings, const WebviewContent& content,
                            const std::string& module_dir, bool& scheme_registered);

namespace {

// Switches off prefer-dark and replaces the theme name with its light form, changing only what
// differs. When force_theme's notify handlers run this again after those sets, light_theme_name
// eventually returns the name unchanged, so the calls stop.
void keep_light(GtkSettings* settings) {
  gboolean dark = FALSE;
  char* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &name, nullptr);
  std::string current = name ? name : "";
  g_free(name);
  if (dark) g_object_set(settings, "gtk-application-prefer-dark-theme", FALSE, nullptr);
  if (std::string light = light_theme_name(current); light != current)
    g_object_set(settings, "gtk-theme-name", light.c_str(), nullptr);
}

// The window keeps the asked-for look whatever the desktop prefers, also when the desktop
// changes its settings later (XSETTINGS, settings.ini are read into GtkSettings).
void force_theme(Theme theme) {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return;
  if (theme == Theme::dark) {
    g_object_set(settings, "gtk-application-prefer-dark-theme", TRUE, nullptr);
    return;
  }
  keep_light(settings);
  static bool watching = false;
  // std::exchange returns the old value, so only the first call connects the handlers. Later
  // calls, from any window, stop here.
  if (std::exchange(watching, true)) return;
  for (const char* signal : {"notify::gtk-application-prefer-dark-theme", "notify::gtk-theme-name"})
    g_signal_connect(settings, signal, G_CALLBACK(+[](GtkSettings* s, GParamSpec*, gpointer) { keep_light(s); }),
                     nullptr);
}

// The provider applies to the whole display, and the rule reaches only widgets with the class
// added at the end. The alpha channel is scaled to 0–1 with three decimals, so 128 becomes 0.502.
void apply_background(GtkWindow* window, const Color& c) {
  Owned<GtkCssProvider> css(gtk_css_provider_new());
  // With 0–255 channels the rule is about 70 characters, well within the buffer.
  char rule[128];
  g_snprintf(rule, sizeof rule, "window.vellumora-window { background-color: rgba(%u,%u,%u,%.3f); }",
             c.red, c.green, c.blue, c.alpha / 255.0);
  gtk_css_provider_load_from_data(css.get(), rule, -1);
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(window)),
                                             GTK_STYLE_PROVIDER(css.get()),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_widget_add_css_class(GTK_WIDGET(window), "vellumora-window");
}

// Runs after realize, so the surface exists. When the icon theme has the window's icon name, the
// theme's icon stays. Otherwise the built-in RGBA pixels, with a stride of width × 4, become the
// toplevel's single icon.
void show_builtin_icon(GtkWidget* widget, gpointer data) {
  const auto* icon = static_cast<const Icon*>(data);
  const char* name = gtk_window_get_icon_name(GTK_WINDOW(widget));
  if (name && gtk_icon_theme_has_icon(gtk_icon_theme_get_for_display(gtk_widget_get_display(widget)), name))
    return;
  // The static GBytes does not copy, so the Icon's pixels must outlive the texture and the
  // window's use of it.
  GBytes* bytes = g_bytes_new_static(icon->rgba.data(), icon->rgba.size());
  Owned<GdkTexture> texture(gdk_memory_texture_new(static_cast<int>(icon->width), static_cast<int>(icon->height),
                                                   GDK_MEMORY_R8G8B8A8, bytes, std::size_t{icon->width} * 4));
  g_bytes_unref(bytes);
  GList list{texture.get(), nullptr, nullptr};
  gdk_toplevel_set_icon_list(GDK_TOPLEVEL(gtk_native_get_surface(GTK_NATIVE(widget))), &list);
}

// GTK 4 takes a window's icon from the icon theme, by the application's id: installed, that is
// the application icon. Where the theme has no such icon (the uninstalled build) the built-in
// pixels stand in, handed to the window system once the window has a surface.
void apply_icon(GtkWindow* window, const char* application_id, const Icon* icon) {
  if (application_id) gtk_window_set_icon_name(window, application_id);
  // The pixel buffer must be exactly width × height × 4 bytes, so a 32×32 icon needs 4096. A
  // mismatch or zero width skips the built-in icon and keeps only the icon name.
  if (!icon || icon->width == 0 || icon->rgba.size() != std::size_t{icon->width} * icon->height * 4) return;
  g_signal_connect_after(window, "realize", G_CALLBACK(show_builtin_icon), const_cast<Icon*>(icon));
}

// Each map connects to the frame clock's after-paint. The first paint removes every after-paint
// handler carrying the backend as data, then calls on_first_frame. The map handler itself stays
// connected, so mapping the window again repeats this.
void watch_first_frame(GtkWindow* window, GtkBackend& backend) {
  g_signal_connect(window, "map", G_CALLBACK(+[](GtkWidget* widget, gpointer self) {
                     GdkFrameClock* clock = gtk_widget_get_frame_clock(widget);
                     if (!clock) return;
                     g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer owner) {
                                        g_signal_handlers_disconnect_by_data(c, owner);
                                        static_cast<GtkBackend*>(owner)->on_first_frame();
                                      }),
                                      self);
                   }),
                   &backend);
}

}  // namespace

// Suffixes are removed in order, ":dark" first and then "-dark": "Foo-dark:dark" becomes
// "Foo-dark" and then "Foo". A name that ends up empty, such as ":dark", falls back to "Adwaita".
std::string light_theme_name(std::string_view theme) {
  // "Name:dark" (GTK_THEME's variant) or "Name-dark" (a theme's dark twin) → "Name".
  if (theme == "HighContrastInverse") return "HighContrast";
  for (std::string_view suffix : {":dark", "-dark"})
    if (theme.ends_with(suffix)) theme.remove_suffix(suffix.size());
  return theme.empty() ? "Adwaita" : std::string(theme);
}

// The label must be new to both maps, the application must be running, and the module directory
// must resolve, all before any widget is made. The window and its view are registered under the
// same label before the window is presented.
Result<void> GtkBackend::create_window(const WindowSettings& settings, WebviewContent content) {
  if (windows_.contains(settings.label) || webviews_.contains(settings.label))
    return fail("a window labelled \"" + settings.label + "\" already exists", "gtk");
  if (!app_) return fail("the application is not running", "gtk");
  startup_mark("window create begin");
  auto module_dir = web_process_module_dir();
  if (!module_dir) return std::unexpected(module_dir.error());
  // Content without assets leaves the current set in place. Content with assets replaces it for
  // all windows, since serve_asset reads the backend's set at request time.
  if (content.assets) assets_ = content.assets;

  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(app_.get()));
  if (settings.theme) force_theme(*settings.theme);
  gtk_window_set_title(window, std::string(shown_title(settings.title)).c_str());
  gtk_window_set_default_size(window, static_cast<int>(settings.width), static_cast<int>(settings.height));
  // A minimum given on only one axis leaves the other at -1, which GTK takes as no minimum on that
  // axis.
  if (settings.min_width || settings.min_height)
    gtk_widget_set_size_request(GTK_WIDGET(window), static_cast<int>(settings.min_width.value_or(-1)),
                                static_cast<int>(settings.min_height.value_or(-1)));
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_deletable(window, settings.closable);
  if (settings.background_color) apply_background(window, *settings.background_color);
  apply_icon(window, g_application_get_application_id(G_APPLICATION(app_.get())), content.window_icon);

  // scheme_registered_ is passed by reference, so the first window performs the one-time context
  // setup and marks it done.
  WebKitWebView* view = make_webview(*this, settings, content, *module_dir, scheme_registered_);
  startup_mark("web view created");
  // The menu bar is a widget of our own above the web view: GtkApplicationWindow's automatic
  // one does not appear when the menu is installed after the window is shown.
  GtkBox* box = GTK_BOX(gtk_box_new(GTK_ORIENTATION_VERTICAL, 0));
  gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
  gtk_box_append(box, GTK_WIDGET(view));
  gtk_window_set_child(window, GTK_WIDGET(box));
  // The automatic menu bar is turned off, and the backend's own menu bar, when one exists, is put
  // at the top of the box.
  gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window), FALSE);
  add_editing_shortcuts(GTK_WIDGET(window));

  WindowEntry entry;
  entry.window = window;
  entry.content = box;
  if (menubar_) {
    entry.menubar = gtk_popover_menu_bar_new_from_model(G_MENU_MODEL(menubar_.get()));
    gtk_box_prepend(box, entry.menubar);
  }
  entry.signals.emplace_back(window, g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWindow* w, gpointer self) {
                                                        static_cast<GtkBackend*>(self)->on_window_closed(w);
                                                      }),
                                                      this));
  windows_.emplace(settings.label, std::move(entry));
  // The web view entry records its window's label, which window_of_webview returns and
  // on_window_closed matches against.
  webviews_.emplace(settings.label, WebviewEntry{settings.label, view});
  if (settings.maximized) gtk_window_maximize(window);
  if (settings.fullscreen) gtk_window_fullscreen(window);
  watch_first_frame(window, *this);
  // A window created invisible stays unpresented until focus presents it.
  if (settings.visible) gtk_window_present(window);
  startup_mark("window created");
  return {};
}

// Finds the window by pointer and erases its web views and then its entry, so label_of, url and
// eval stop finding them. A window that is not in windows_ changes nothing.
void GtkBackend::on_window_closed(GtkWindow* window) {
  for (auto it = windows_.begin(); it != windows_.end(); ++it) {
    if (it->second.window != window) continue;
    std::string label = it->first;
    std::erase_if(webviews_, [&](const auto& view) { return view.second.window == label; });
    windows_.erase(it);
    // Closed before it was painted: nothing waits for a frame any more.
    fill_deferred_submenus();
    return;
  }
}

// Returns the owning window's label, or nullopt for an unknown web view.
std::optional<std::string> GtkBackend::window_of_webview(std::string_view webview) const {
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return std::nullopt;
  return it->second.window;
}

// Scans every web view, so an unknown window gives an empty list.
std::vector<std::string> GtkBackend::webviews_of_window(std::string_view window) const {
  std::vector<std::string> labels;
  for (const auto& [label, entry] : webviews_)
    if (entry.window == window) labels.push_back(label);
  return labels;
}

Result<void> GtkBackend::focus(std::string_view window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return fail("no window \"" + std::string(window) + "\"", "gtk");
  // Presenting also shows a window that was created invisible.
  gtk_window_present(it->second.window);
  return {};
}

}  // namespace platform::gtk
