#pragma once
// What a plugin may use of the running application, and nothing more. A context holds the
// application weakly, so a plugin may keep it in any callback: once the application is gone,
// lookups find nothing and actions fail. Every call is made on the main thread, except
// run_on_main_thread; a context may be copied, kept and dropped on any thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/backend.hpp"
#include "platform/app/handle.hpp"
#include "platform/app/package.hpp"
#include "platform/core/error.hpp"

namespace platform {

struct AppState;

class PluginContext {
 public:
  PluginContext() = default;
  explicit PluginContext(std::weak_ptr<AppState> app) : app_(std::move(app)) {}

  // The label of the window that hosts the web view; none when there is no such web view.
  std::optional<std::string> window_of(std::string_view webview) const;
  // The application's identifier and package description (none once the application is gone).
  std::string identifier() const;
  std::optional<PackageDescription> package_info() const;

  // Application events, as ApplicationHandle has them.
  std::uint64_t listen(std::string event, EventHandler handler) const;
  void emit(std::string_view event, std::string payload) const;

  void show_message_dialog(std::string_view window, MessageDialog dialog, MessageDialogDone done) const;
  void show_file_dialog(std::string_view window, FileDialog dialog, FileDialogDone done) const;
  Result<void> show_notification(const Notification& notification) const;
  // Opens the address with the system's handler.
  Result<void> open_uri(const std::string& uri) const;
  Result<void> restart(const std::string& program) const;
  void quit(int status) const;

  // Resources the plugin hands out by id; "plugin:resources|close" asks each closer in turn.
  void add_resource_closer(std::function<bool(std::uint64_t rid)> close) const;

  // The URLs of the application's last opening by deep link, which ApplicationHandle answers.
  void set_current_deep_links(std::vector<std::string> links) const;
  std::vector<std::string> current_deep_links() const;

  // Runs `job` on the main thread soon, while the application lives; callable from any thread.
  void run_on_main_thread(std::function<void()> job) const;

 private:
  friend std::shared_ptr<AppState> framework_state(const PluginContext& context);
  std::weak_ptr<AppState> app_;
};

}  // namespace platform
