#pragma once
// An in-memory backend that records what was asked of it, for the program's unit tests.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/acl/page_admission.hpp"
#include "platform/app/backend.hpp"
#include "platform/app/dock_badge.hpp"
#include "platform/menu/menu.hpp"

namespace platform::headless {

struct WebviewRecord {
  std::string window;
  std::string url;
  std::vector<std::string> init_scripts;
  std::vector<std::string> evaluated;  // scripts that ran in an admitted document, in order
  std::vector<std::string> withheld;   // scripts kept from a document that is not admitted
  std::vector<std::string> loaded;     // URLs the framework loaded into the web view
  bool fail_eval = false;              // make eval() fail, to test that failures are dropped
  std::uint64_t document = 1;          // the document it shows now; tests change it to navigate
};

struct WindowRecord {
  WindowSettings settings;
  std::optional<std::string> badge;
  int focus_requests = 0;
  bool fail_focus = false;
  bool fail_badge = false;
};

struct Recorder {
  std::map<std::string, WindowRecord, std::less<>> windows;
  std::map<std::string, WebviewRecord, std::less<>> webviews;
  std::vector<Notification> notifications;
  // The badges the dock was told, in order, by the launcher entry named at open().
  std::vector<DockBadge> dock_updates;
  std::optional<DockBadge> dock_shown;
  LauncherEntry launcher;
  std::optional<menu::Menu> menu;
  std::vector<std::string> effects;  // "eval <web view>" and "focus <window>", in the order asked
  bool fail_menu = false;
  bool fail_notification = false;
  bool fail_window_creation = false;
  acl::PageAdmission admission;  // which documents the scripts may reach, from the window's content
  std::string invoke_key;        // what the command bridge adds to every message
  std::deque<std::function<void()>> posted;  // jobs for the main thread, run by drain()

  // Window, dialog and opener services. A window's state is made from its settings when it is
  // first asked for; tests may change it then.
  std::map<std::string, WindowInfo, std::less<>> window_state;
  std::vector<MonitorInfo> monitors = {MonitorInfo{"headless-0", {0, 0}, {1920, 1080}, {0, 0}, {1920, 1040}, 1.0}};
  std::map<std::string, int, std::less<>> devtools_toggles;  // by web view
  struct PendingMessage {
    std::string window;
    MessageDialog dialog;
    MessageDialogDone done;  // the test answers through it
  };
  struct PendingFiles {
    std::string window;
    FileDialog dialog;
    FileDialogDone done;
  };
  std::vector<PendingMessage> message_dialogs;
  std::vector<PendingFiles> file_dialogs;
  std::vector<std::string> opened_uris;
  bool fail_open_uri = false;
  bool fail_restart = false;
  std::optional<int> quit_status;
  int restarts = 0;
  std::string restarted_program;
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>())
      : rec_(std::move(recorder)) {}

  const std::shared_ptr<Recorder>& recorder() const { return rec_; }

  Result<void> open(const AppSettings& settings) override;
  // Runs `ready` at once and then every posted job; returns when none is left.
  int run(BackendEvents events, std::vector<std::string> launch_args,
          std::function<void(std::vector<std::string>)> ready) override;
  void post(std::function<void()> job) override;
  void quit(int status) override { rec_->quit_status = status; }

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
  std::string platform_version() const override { return "headless"; }

  std::vector<std::string> windows() const override;
  Result<WindowInfo> window_info(std::string_view window) const override;
  Result<void> set_title(std::string_view window, std::string title) override;
  Result<void> toggle_maximize(std::string_view window) override;
  std::vector<MonitorInfo> monitors() const override { return rec_->monitors; }
  std::optional<MonitorInfo> monitor_of_window(std::string_view window) const override;
  Result<WebviewBounds> webview_bounds(std::string_view webview) const override;
  Result<void> toggle_devtools(std::string_view webview) override;
  void show_message_dialog(std::string_view window, MessageDialog dialog, MessageDialogDone done) override;
  void show_file_dialog(std::string_view window, FileDialog dialog, FileDialogDone done) override;
  Result<void> open_uri(const std::string& uri) override;
  Result<void> restart(const std::string& program) override;

  // Test hooks: add a web view to a window (to break the one-web-view rule), close a window.
  void add_webview(std::string window, std::string webview);
  void close_window(std::string_view window);

  // Runs the jobs posted so far (and those they post).
  void drain();

  // The events the framework gave run(), for tests that play the system's part.
  const BackendEvents& events() const { return events_; }

 private:
  std::shared_ptr<Recorder> rec_;
  BackendEvents events_;
};

}  // namespace platform::headless
