/*
 * Gives plugins the application through a weak pointer that each method locks for the length of
 * the call. Once the application has ended, queries answer empty values, calls with a result fail
 * with "the application has ended", and the other calls do nothing. The dialog calls report that
 * failure through their completion callback instead. Events go through ApplicationHandle, so
 * plugin and program listeners share one map and one id counter.
 */
#include "platform/app/plugin_context.hpp"

#include "platform/app/state.hpp"

namespace platform {
namespace {

Error gone() { return Error{"the application has ended", "app"}; }

}  // namespace

std::optional<std::string> PluginContext::window_of(std::string_view webview) const {
  auto app = app_.lock();
  return app ? app->backend->window_of_webview(webview) : std::nullopt;
}

// Answers an empty string once the application is gone.
std::string PluginContext::identifier() const {
  auto app = app_.lock();
  return app ? app->config.settings.identifier : std::string();
}

std::optional<PackageDescription> PluginContext::package_info() const {
  auto app = app_.lock();
  if (!app) return std::nullopt;
  return app->config.package;
}

// Answers 0 when the application is gone, a value the listener counter never issues.
std::uint64_t PluginContext::listen(std::string event, EventHandler handler) const {
  auto app = ApplicationHandle::lock(app_);
  return app ? app->listen(std::move(event), std::move(handler)) : 0;
}

void PluginContext::emit(std::string_view event, std::string payload) const {
  if (auto app = ApplicationHandle::lock(app_)) app->emit(event, std::move(payload));
}

void PluginContext::show_message_dialog(std::string_view window, MessageDialog dialog, MessageDialogDone done) const {
  auto app = app_.lock();
  // The completion runs with the failure before this call returns.
  if (!app) return done(std::unexpected(gone()));
  app->backend->show_message_dialog(window, std::move(dialog), std::move(done));
}

void PluginContext::show_file_dialog(std::string_view window, FileDialog dialog, FileDialogDone done) const {
  auto app = app_.lock();
  if (!app) return done(std::unexpected(gone()));
  app->backend->show_file_dialog(window, std::move(dialog), std::move(done));
}

Result<void> PluginContext::show_notification(const Notification& notification) const {
  auto app = app_.lock();
  if (!app) return std::unexpected(gone());
  return app->backend->show_notification(notification);
}

Result<void> PluginContext::open_uri(const std::string& uri) const {
  auto app = app_.lock();
  if (!app) return std::unexpected(gone());
  return app->backend->open_uri(uri);
}

Result<void> PluginContext::restart(const std::string& program) const {
  auto app = app_.lock();
  if (!app) return std::unexpected(gone());
  return app->backend->restart(program);
}

void PluginContext::quit(int status) const {
  if (auto app = app_.lock()) app->backend->quit(status);
}

// Closers are kept in the order they were added, which is the order the resources close command
// asks them in.
void PluginContext::add_resource_closer(std::function<bool(std::uint64_t rid)> close) const {
  if (auto app = app_.lock()) app->resource_closers.push_back(std::move(close));
}

// Replaces the whole stored list; it is not merged with earlier links.
void PluginContext::set_current_deep_links(std::vector<std::string> links) const {
  if (auto app = app_.lock()) app->current_deep_links = std::move(links);
}

std::vector<std::string> PluginContext::current_deep_links() const {
  auto app = app_.lock();
  return app ? app->current_deep_links : std::vector<std::string>{};
}

// Answers null once the application has ended.
std::shared_ptr<AppState> framework_state(const PluginContext& context) { return context.app_.lock(); }

void PluginContext::run_on_main_thread(std::function<void()> job) const {
  auto app = app_.lock();
  if (!app) return;
  // The job holds only the weak pointer, so a queued job does not keep the application alive, and
  // it is skipped when the application ended before it ran.
  app->backend->post([weak = app_, job = std::move(job)] {
    if (!weak.expired()) job();
  });
}

}  // namespace platform
