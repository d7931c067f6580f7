/*
 * Implements the handles by forwarding each call to the application's backend with the target's
 * label, so nothing about a window or web view is stored between calls. Existence is judged by the
 * backend's own lookups: a web view exists while some window hosts it, and a window exists while
 * it hosts at least one web view. Event listeners live in the shared state's listener map under
 * ids from a counter, and emit delivers to a snapshot of the matching handlers. Work for the main
 * thread goes through the backend's post.
 */
#include "platform/app/handle.hpp"

#include "platform/app/state.hpp"
#include "platform/url/url.hpp"

namespace platform {
namespace {

// Builds the error for a target that cannot be reached: what "web view" and label "main" give the
// message web view "main" does not exist, in the domain "app".
Error gone(std::string_view what, std::string_view label) {
  return Error{std::string(what) + " \"" + std::string(label) + "\" does not exist", "app"};
}

}  // namespace

ApplicationHandle WebviewHandle::app() const { return ApplicationHandle(app_); }

// The backend maps the web view's label to its hosting window's label; a default handle or a web
// view no window hosts gives none.
std::optional<WindowHandle> WebviewHandle::window() const {
  if (!app_) return std::nullopt;
  auto window = app_->backend->window_of_webview(label_);
  if (!window) return std::nullopt;
  return WindowHandle(app_, std::move(*window));
}

// Only a default-constructed handle has no application here; any other failure, such as an unknown
// label, is the backend's to report.
Result<void> WebviewHandle::eval(std::string script, std::function<void(bool ran)> done) const {
  if (!app_) return std::unexpected(gone("web view", label_));
  return app_->backend->eval(label_, std::move(script), std::move(done));
}

Result<void> WebviewHandle::eval_or_load(std::string script, std::string fallback_url) const {
  if (!app_) return std::unexpected(gone("web view", label_));
  // The backend keeps the callback until the page answers; it must not keep the application.
  return app_->backend->eval(label_, std::move(script),
                             [weak = app_->self, label = label_, url = std::move(fallback_url)](bool ran) {
                               // The fallback loads only while the application still exists and
                               // the page reports that the script did not run; the load's own
                               // result is dropped, since nothing waits for it.
                               if (auto app = weak.lock(); app && !ran) (void)app->backend->load_url(label, url);
                             });
}

Result<std::string> WebviewHandle::url() const {
  if (!app_) return std::unexpected(gone("web view", label_));
  return app_->backend->url(label_);
}

// Each handle shares this handle's application pointer; the list is empty when the window hosts no
// web view.
std::vector<WebviewHandle> WindowHandle::webviews() const {
  std::vector<WebviewHandle> views;
  for (auto& label : app_->backend->webviews_of_window(label_)) views.emplace_back(app_, label);
  return views;
}

Result<void> WindowHandle::set_focus() const { return app_->backend->focus(label_); }

Result<void> WindowHandle::set_badge_label(std::optional<std::string> label) const {
  return app_->backend->set_badge_label(label_, std::move(label));
}

std::optional<WebviewHandle> ApplicationHandle::get_webview(std::string_view label) const {
  // A web view counts as present exactly when the backend can name the window that hosts it.
  if (!app_ || !app_->backend->window_of_webview(label)) return std::nullopt;
  return WebviewHandle(app_, std::string(label));
}

std::optional<WindowHandle> ApplicationHandle::get_window(std::string_view label) const {
  // A window counts as present only while it hosts at least one web view, so a window whose web
  // views are all gone is not found here.
  if (!app_ || app_->backend->webviews_of_window(label).empty()) return std::nullopt;
  return WindowHandle(app_, std::string(label));
}

const ApplicationConfiguration& ApplicationHandle::config() const { return app_->config; }

const PackageDescription& ApplicationHandle::package_info() const { return app_->config.package; }

Result<std::optional<menu::Menu>> ApplicationHandle::set_menu(menu::Menu menu) const {
  // The backend installs the menu first; if that fails, the stored menu stays as it was and the
  // failure is answered.
  if (auto installed = app_->backend->install_menu(menu); !installed)
    return std::unexpected(installed.error());
  // Previous is none when no menu had been set; the stored optional is overwritten on the next
  // line.
  std::optional<menu::Menu> previous = std::move(app_->menu);
  app_->menu = std::move(menu);
  return previous;
}

Result<void> ApplicationHandle::show_notification(Notification notification) const {
  return app_->backend->show_notification(notification);
}

Result<void> ApplicationHandle::register_deep_link_schemes() const {
  // Schemes are declared to the system by the installed desktop entry, as on the platforms
  // that only take them from the application bundle.
  return fail("registering URL schemes at run time is unsupported on this platform", "deep-link");
}

Result<std::optional<std::vector<url::Url>>> ApplicationHandle::current_deep_links() const {
  // With no links stored, the answer is a success holding none, which differs from a failure.
  if (app_->current_deep_links.empty()) return std::optional<std::vector<url::Url>>{};
  std::vector<url::Url> urls;
  for (const auto& text : app_->current_deep_links) {
    auto parsed = url::parse(text);
    // One text that does not parse fails the whole call, so a partial list is never answered.
    if (!parsed) return std::unexpected(parsed.error());
    urls.push_back(std::move(*parsed));
  }
  return std::optional<std::vector<url::Url>>(std::move(urls));
}

std::uint64_t ApplicationHandle::listen(std::string event, EventHandler handler) const {
  // Ids come from a counter that starts at 1 and only grows, so an id is never reused and 0 is
  // never issued.
  std::uint64_t id = app_->next_listener++;
  // A listener with no page document is the program's own.
  app_->listeners.emplace(id, Listener{std::move(event), std::move(handler), std::nullopt});
  return id;
}

// Erasing an unknown or already removed id does nothing.
void ApplicationHandle::unlisten(std::uint64_t id) const { app_->listeners.erase(id); }

void ApplicationHandle::emit(std::string_view event, std::string payload) const {
  // Copy first: a listener may subscribe or unsubscribe while we deliver.
  std::vector<std::pair<std::uint64_t, EventHandler>> targets;
  for (const auto& [id, listener] : app_->listeners)
    if (listener.event == event) targets.emplace_back(id, listener.handler);
  // A handler removed during delivery still gets this event, and one added during it does not;
  // each call gets its listener's id and its own copy of the payload.
  for (auto& [id, handler] : targets) handler(Event{id, payload});
}

std::optional<ApplicationHandle> ApplicationHandle::lock(const std::weak_ptr<AppState>& weak) {
  // Gives none once the last owning handle has let go of the application.
  auto app = weak.lock();
  if (!app) return std::nullopt;
  return ApplicationHandle(std::move(app));
}

AppState& framework_state(const ApplicationHandle& app) { return *app.app_; }

// Only queues the job; the backend decides when it runs.
void ApplicationHandle::run_on_main_thread(std::function<void()> job) const {
  app_->backend->post(std::move(job));
}

}  // namespace platform
