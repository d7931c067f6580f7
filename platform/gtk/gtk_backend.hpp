#pragma once
// The GTK 4 + WebKitGTK 6.0 backend. Internal to the backend: GTK types stay here.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/backend.hpp"
#include "platform/app/dock_badge.hpp"
#include "platform/assets/embedded_assets.hpp"
#include "platform/glib/owned.hpp"
#include "platform/menu/menu.hpp"

namespace platform::gtk {

using glib::Owned;
using glib::SignalConnection;

struct WebviewEntry {
  std::string window;
  WebKitWebView* view = nullptr;  // owned by its window's widget tree
};

struct WindowEntry {
  GtkWindow* window = nullptr;  // owned by the GtkApplication while open
  GtkBox* content = nullptr;    // the menu bar (once installed) above the web view
  GtkWidget* menubar = nullptr;
  std::optional<std::string> badge;
  std::vector<SignalConnection> signals;
};

class GtkBackend final : public Backend {
 public:
  GtkBackend();
  ~GtkBackend() override;

  Result<void> open(const AppSettings& settings) override;
  int run(BackendEvents events, std::vector<std::string> launch_args,
          std::function<void(std::vector<std::string>)> ready) override;
  void post(std::function<void()> job) override;
  void quit(int status) override;

  Result<void> create_window(const WindowSettings& settings, WebviewContent content) override;
  std::optional<std::string> window_of_webview(std::string_view webview) const override;
  std::vector<std::string> webviews_of_window(std::string_view window) const override;
  Result<void> eval(std::string_view webview, std::string script, EvalDone done = {}) override;
  Result<void> eval_in_document(std::string_view webview, std::uint64_t document, std::string script) override;
  Result<void> load_url(std::string_view webview, const std::string& url) override;
  Result<std::string> url(std::string_view webview) const override;
  Result<void> focus(std::string_view window) override;
  Result<void> set_badge_label(std::string_view window, std::optional<std::string> label) override;
  Result<void> install_menu(const menu::Menu& menu) override;
  Result<void> show_notification(const Notification& notification) override;
  std::string platform_version() const override;

  // For the end-to-end test host and the benchmarks: a page of a web view finished loading.
  std::function<void(std::string_view webview, std::string_view uri)> load_finished_hook;

  // For the end-to-end test host: a download the shell refused or could not save, and its URL.
  std::function<void(std::string_view what, std::string_view uri)> download_refused_hook;

  // For the end-to-end test host: evaluates and answers the result as JSON text.
  void evaluate_with_result(std::string_view webview, std::string script,
                            std::function<void(Result<std::string>)> done);

  // Called from GTK signal handlers.
  void on_activate();
  void on_open(std::vector<std::string> uris);
  bool on_user_message(WebKitWebView* view, WebKitUserMessage* message);  // true: taken
  void on_document_message(WebKitWebView* view, WebKitUserMessage* message);
  void on_load_committed(WebKitWebView* view);
  void on_web_process_ended(WebKitWebView* view);
  void on_window_closed(GtkWindow* window);
  void on_menu_action(std::string id);
  void on_first_frame();
  const EmbeddedAssetMap* assets() const { return assets_; }
  GtkApplication* application() const { return app_.get(); }
  std::optional<std::string> label_of(WebKitWebView* view) const;

 private:
  void start_ready(std::vector<std::string> urls);
  void fill_deferred_submenus();
  void publish_badge(const std::optional<std::string>& label);
  std::optional<DockBadge> published_badge_;  // what the dock was last told
  LauncherEntry launcher_;                    // named at open() from the identifier

  Owned<GtkApplication> app_;
  BackendEvents events_;
  std::function<void(std::vector<std::string>)> ready_;
  bool ready_done_ = false;
  int status_ = 0;
  const EmbeddedAssetMap* assets_ = nullptr;
  bool scheme_registered_ = false;
  std::map<std::string, WindowEntry, std::less<>> windows_;
  std::map<std::string, WebviewEntry, std::less<>> webviews_;
  std::vector<Owned<GSimpleAction>> menu_actions_;
  Owned<GMenu> menubar_;
  // GTK builds the widgets of every submenu with the bar. Until a window has shown its first
  // frame the bar's submenus stay empty, and their items wait here: a submenu of the bar, and
  // what it is to hold.
  bool first_frame_shown_ = false;
  std::vector<std::pair<Owned<GMenu>, Owned<GMenu>>> deferred_submenus_;
  guint fill_source_ = 0;  // the idle source that fills the deferred submenus, while pending

 public:
  // ---- Window, web-view, dialog and opener services: window_ops.cpp, dialogs.cpp, opener.cpp,
  // restart.cpp ----
  std::vector<std::string> windows() const override;
  Result<WindowInfo> window_info(std::string_view window) const override;
  Result<void> set_title(std::string_view window, std::string title) override;
  Result<void> toggle_maximize(std::string_view window) override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> monitor_of_window(std::string_view window) const override;
  Result<WebviewBounds> webview_bounds(std::string_view webview) const override;
  Result<void> toggle_devtools(std::string_view webview) override;
  void show_message_dialog(std::string_view window, MessageDialog dialog, MessageDialogDone done) override;
  void show_file_dialog(std::string_view window, FileDialog dialog, FileDialogDone done) override;
  Result<void> open_uri(const std::string& uri) override;
  Result<void> restart(const std::string& program) override;
};

// The folder of the web-process module that carries the command bridge: beside the build tree's
// programs, or in the installation the running program belongs to.
Result<std::string> web_process_module_dir();

// The light twin of a GTK theme name: without a ":dark" variant or a "-dark" ending.
std::string light_theme_name(std::string_view theme);

// The editing items' keys on a window, acting only when the page leaves the key alone.
void add_editing_shortcuts(GtkWidget* window);

// Menu model → GMenu, with the actions the model's items trigger. With `deferred`, the bar's
// submenus are left empty and their items go there instead.
Owned<GMenu> build_gmenu(GtkBackend& backend, const menu::Menu& menu,
                         std::vector<Owned<GSimpleAction>>& actions,
                         std::vector<std::pair<Owned<GMenu>, Owned<GMenu>>>* deferred = nullptr);

}  // namespace platform::gtk
