#pragma once
// The program's handles on the running application, its windows and its web views. Handles
// are cheap copies that name their target by label and look it up again on every call, so a
// handle to a closed window is harmless: its operations fail and lookups find nothing.
// Every call is made on the main thread. A handle may be kept and let go of on any thread: the
// application it holds still ends on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform {

struct AppState;
struct ApplicationConfiguration;
struct PackageDescription;
namespace menu {
struct Menu;
}
namespace url {
struct Url;
}

class ApplicationHandle;
class WindowHandle;

class WebviewHandle {
 public:
  WebviewHandle() = default;
  WebviewHandle(std::shared_ptr<AppState> app, std::string label)
      : app_(std::move(app)), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  ApplicationHandle app() const;
  std::optional<WindowHandle> window() const;
  // Hands the script to the page; never waits for its result. It runs only when the web view
  // shows a document the access policy admits; `done`, if given, learns later whether it ran.
  Result<void> eval(std::string script, std::function<void(bool ran)> done = {}) const;
  // Runs the script as eval() does; when the shown document is not admitted, loads `fallback_url`
  // instead.
  Result<void> eval_or_load(std::string script, std::string fallback_url) const;
  // The URL of the document the web view shows now.
  Result<std::string> url() const;

 private:
  std::shared_ptr<AppState> app_;
  std::string label_;
};

class WindowHandle {
 public:
  WindowHandle(std::shared_ptr<AppState> app, std::string label)
      : app_(std::move(app)), label_(std::move(label)) {}

  const std::string& label() const { return label_; }
  std::vector<WebviewHandle> webviews() const;
  Result<void> set_focus() const;
  // None removes the badge.
  Result<void> set_badge_label(std::optional<std::string> label) const;

 private:
  std::shared_ptr<AppState> app_;
  std::string label_;
};

struct Event {
  std::uint64_t id = 0;  // the listener's id
  std::string payload;   // a JSON text
};
using EventHandler = std::function<void(Event)>;

struct Notification {
  std::optional<std::string> title;
  std::optional<std::string> body;
};

class ApplicationHandle {
 public:
  ApplicationHandle() = default;
  explicit ApplicationHandle(std::shared_ptr<AppState> app) : app_(std::move(app)) {}

  std::optional<WebviewHandle> get_webview(std::string_view label) const;
  std::optional<WindowHandle> get_window(std::string_view label) const;

  const ApplicationConfiguration& config() const;
  const PackageDescription& package_info() const;

  // Installs the application-wide menu; answers the menu it replaced, if any.
  Result<std::optional<menu::Menu>> set_menu(menu::Menu menu) const;

  // Shows a desktop notification through the notification plugin, without waiting.
  Result<void> show_notification(Notification notification) const;

  // The deep-link facility: register the configured schemes with the system; the URLs the
  // application was last opened with (none before any).
  Result<void> register_deep_link_schemes() const;
  Result<std::optional<std::vector<url::Url>>> current_deep_links() const;

  // Application events: listeners run on the main thread; emitting reaches program
  // listeners and page listeners alike.
  std::uint64_t listen(std::string event, EventHandler handler) const;
  void unlisten(std::uint64_t id) const;
  void emit(std::string_view event, std::string payload) const;

  // Runs `job` on the main thread soon; callable from any thread.
  void run_on_main_thread(std::function<void()> job) const;

  // A handle that does not keep the application alive; lock() gives the handle while it runs.
  std::weak_ptr<AppState> weak() const { return app_; }
  static std::optional<ApplicationHandle> lock(const std::weak_ptr<AppState>& weak);

 private:
  friend AppState& framework_state(const ApplicationHandle& app);
  std::shared_ptr<AppState> app_;
};


}  // namespace platform
