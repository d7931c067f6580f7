/*
 * Stands in for the real window system in tests: each request is written into a Recorder that the
 * test shares, and flags on that recorder or on its window and web-view records make chosen calls
 * fail. Posted jobs queue in the recorder under one lock and run only when drain() is called,
 * which run() does after `ready`. Scripts are sorted into evaluated or withheld by a page
 * admission compiled from the first window's content. A window's WindowInfo is built from its
 * settings the first time window_info is asked; set_title and toggle_maximize go through
 * window_info first, so that state always exists before they change it.
 */
#include "platform/headless/headless_backend.hpp"

#include <mutex>

#include "platform/app/configuration.hpp"

namespace platform::headless {
namespace {
// Namespace scope, so one lock guards the posted queues of every HeadlessBackend in the program.
std::mutex posted_lock;  // post() may come from any thread
}

Result<void> HeadlessBackend::open(const AppSettings& settings) {
  // Always succeeds; only the launcher entry for the identifier is kept, for badge updates.
  rec_->launcher = launcher_entry(settings.identifier);
  return {};
}

int HeadlessBackend::run(BackendEvents events, std::vector<std::string> launch_args,
                         std::function<void(std::vector<std::string>)> ready) {
  // The events are stored before `ready` runs, so code in `ready` and tests can reach them through
  // events().
  events_ = std::move(events);
  ready(std::move(launch_args));
  drain();
  // Always returns 0; quit() writes the status into the recorder instead.
  return 0;
}

void HeadlessBackend::post(std::function<void()> job) {
  std::lock_guard guard(posted_lock);
  rec_->posted.push_back(std::move(job));
}

void HeadlessBackend::drain() {
  // A job may end the application, and this backend with it: only the recorder is used after one.
  std::shared_ptr<Recorder> rec = rec_;
  for (;;) {
    std::function<void()> job;
    {
      // The lock is held only while one job is taken off the queue and is released before the job
      // runs. Jobs can therefore call post() without blocking on this non-recursive mutex, and
      // what they post runs later in this same loop, first in, first out.
      std::lock_guard guard(posted_lock);
      if (rec->posted.empty()) return;
      job = std::move(rec->posted.front());
      rec->posted.pop_front();
    }
    job();
  }
}

Result<void> HeadlessBackend::create_window(const WindowSettings& settings, WebviewContent content) {
  // The injected failure is checked before the duplicate-label check.
  if (rec_->fail_window_creation) return fail("the window system refused the window", "headless");
  if (rec_->windows.contains(settings.label))
    return fail("a window labelled \"" + settings.label + "\" already exists", "headless");
  // The web view below takes the window's label as its own name.
  rec_->windows[settings.label] = WindowRecord{settings, std::nullopt, 0, false, false};
  // An app path becomes a local URL; any other target is used as the external address given.
  std::string start = std::holds_alternative<AppPath>(settings.url)
                          ? local_url(std::get<AppPath>(settings.url).path)
                          : std::get<ExternalUrl>(settings.url).url;
  // As in a real web context, the first window's bridge settings serve every window.
  if (rec_->invoke_key.empty()) {
    // Compiled only while no invoke key is stored. A compile error is returned, but the window
    // record above has already been added.
    auto admission = acl::compile_page_admission(content.admitted_patterns);
    if (!admission) return std::unexpected(admission.error());
    rec_->admission = std::move(*admission);
    rec_->invoke_key = std::move(content.invoke_key);
  }
  WebviewRecord view;
  view.window = settings.label;
  view.url = std::move(start);
  view.init_scripts = std::move(content.init_scripts);
  rec_->webviews[settings.label] = std::move(view);
  return {};
}

std::optional<std::string> HeadlessBackend::window_of_webview(std::string_view webview) const {
  auto it = rec_->webviews.find(webview);
  if (it == rec_->webviews.end()) return std::nullopt;
  return it->second.window;
}

std::vector<std::string> HeadlessBackend::webviews_of_window(std::string_view window) const {
  std::vector<std::string> labels;
  for (const auto& [label, view] : rec_->webviews)
    if (view.window == window) labels.push_back(label);
  return labels;
}

Result<void> HeadlessBackend::eval(std::string_view webview, std::string script, EvalDone done) {
  auto it = rec_->webviews.find(webview);
  if (it == rec_->webviews.end()) return fail("no such web view", "headless");
  // The effect is recorded before the failure check, so refused scripts still show in the order of
  // requests.
  rec_->effects.push_back("eval " + std::string(webview));
  if (it->second.fail_eval) return fail("the page refused the script", "headless");
  // Admission is judged against the view's current URL, which load_url changes.
  bool ran = rec_->admission.admits(it->second.url);
  (ran ? it->second.evaluated : it->second.withheld).push_back(std::move(script));
  // As a real web view would, it answers later, on the main thread.
  if (done) post([done = std::move(done), ran] { done(ran); });
  return {};
}

Result<void> HeadlessBackend::eval_in_document(std::string_view webview, std::uint64_t document, std::string script) {
  auto it = rec_->webviews.find(webview);
  if (it == rec_->webviews.end()) return fail("no such web view", "headless");
  rec_->effects.push_back("eval " + std::string(webview));
  if (it->second.fail_eval) return fail("the page refused the script", "headless");
  // The script also needs the document number to match: a script meant for document 1 while the
  // view shows 2 goes to withheld. No answer is posted.
  bool ran = it->second.document == document && rec_->admission.admits(it->second.url);
  (ran ? it->second.evaluated : it->second.withheld).push_back(std::move(script));
  return {};
}

Result<void> HeadlessBackend::load_url(std::string_view webview, const std::string& url) {
  auto it = rec_->webviews.find(webview);
  if (it == rec_->webviews.end()) return fail("no such web view", "headless");
  it->second.loaded.push_back(url);
  // Later eval calls check admission against this URL.
  it->second.url = url;
  return {};
}

Result<std::string> HeadlessBackend::url(std::string_view webview) const {
  auto it = rec_->webviews.find(webview);
  if (it == rec_->webviews.end()) return fail("no such web view", "headless");
  return it->second.url;
}

Result<void> HeadlessBackend::focus(std::string_view window) {
  auto it = rec_->windows.find(window);
  if (it == rec_->windows.end()) return fail("no such window", "headless");
  // The request is counted and recorded before the injected failure, so a refused focus still
  // counts.
  ++it->second.focus_requests;
  rec_->effects.push_back("focus " + std::string(window));
  if (it->second.fail_focus) return fail("the window system refused the focus", "headless");
  return {};
}

Result<void> HeadlessBackend::set_badge_label(std::string_view window, std::optional<std::string> label) {
  auto it = rec_->windows.find(window);
  if (it == rec_->windows.end()) return fail("no such window", "headless");
  if (it->second.fail_badge) return fail("the dock refused the badge", "headless");
  // dock_badge_update compares the label with what the dock shows and gives an update only when
  // one is due; only then is it recorded.
  if (auto update = dock_badge_update(rec_->dock_shown, label)) rec_->dock_updates.push_back(*update);
  it->second.badge = std::move(label);
  return {};
}

Result<void> HeadlessBackend::install_menu(const menu::Menu& menu) {
  if (rec_->fail_menu) return fail("the menu bar refused the menu", "headless");
  rec_->menu = menu;
  return {};
}

Result<void> HeadlessBackend::show_notification(const Notification& notification) {
  if (rec_->fail_notification) return fail("no notification server", "headless");
  rec_->notifications.push_back(notification);
  return {};
}

void HeadlessBackend::add_webview(std::string window, std::string webview) {
  WebviewRecord view;
  view.window = std::move(window);
  view.url = "about:blank";
  // Replaces any view of the same name; the new view keeps the default document number.
  rec_->webviews[std::move(webview)] = std::move(view);
}

void HeadlessBackend::close_window(std::string_view window) {
  // The window's web views go first; an unknown window leaves everything unchanged.
  std::erase_if(rec_->webviews, [&](const auto& entry) { return entry.second.window == window; });
  if (auto it = rec_->windows.find(window); it != rec_->windows.end()) rec_->windows.erase(it);
}

}  // namespace platform::headless

// ---- Window, dialog and opener services ----
namespace platform::headless {
namespace {

WindowInfo from_settings(const WindowSettings& s) {
  WindowInfo info;
  info.title = s.title;
  // Inner and outer size and position are the same here, and a missing x or y is 0.
  info.inner_size = {static_cast<std::uint32_t>(s.width), static_cast<std::uint32_t>(s.height)};
  info.outer_size = info.inner_size;
  info.inner_position = PhysicalPosition{static_cast<std::int32_t>(s.x.value_or(0)), static_cast<std::int32_t>(s.y.value_or(0))};
  info.outer_position = info.inner_position;
  info.fullscreen = s.fullscreen;
  info.maximized = s.maximized;
  info.focused = s.focus;
  info.decorated = s.decorations;
  info.resizable = s.resizable;
  info.maximizable = s.maximizable;
  info.minimizable = s.minimizable;
  info.closable = s.closable;
  info.always_on_top = s.always_on_top;
  info.visible = s.visible;
  // With no theme in the settings, light is used.
  info.theme = s.theme.value_or(Theme::light);
  return info;
}

}  // namespace

std::vector<std::string> HeadlessBackend::windows() const {
  std::vector<std::string> labels;
  for (const auto& [label, window] : rec_->windows) labels.push_back(label);
  return labels;
}

Result<WindowInfo> HeadlessBackend::window_info(std::string_view window) const {
  auto it = rec_->windows.find(window);
  if (it == rec_->windows.end()) return fail("no such window", "headless");
  // try_emplace builds the state only on the first call. Later calls return the stored state, so
  // edits by tests, set_title and toggle_maximize persist. The method is const, but it still fills
  // the map through the shared pointer.
  return rec_->window_state.try_emplace(std::string(window), from_settings(it->second.settings)).first->second;
}

Result<void> HeadlessBackend::set_title(std::string_view window, std::string title) {
  if (!window_info(window)) return fail("no such window", "headless");
  // The title is stored exactly as given.
  rec_->window_state.find(window)->second.title = std::move(title);
  return {};
}

Result<void> HeadlessBackend::toggle_maximize(std::string_view window) {
  if (!window_info(window)) return fail("no such window", "headless");
  auto& info = rec_->window_state.find(window)->second;
  info.maximized = !info.maximized;
  return {};
}

std::optional<MonitorInfo> HeadlessBackend::monitor_of_window(std::string_view window) const {
  if (!rec_->windows.contains(window) || rec_->monitors.empty()) return std::nullopt;
  // Any known window is placed on the first monitor listed.
  return rec_->monitors.front();
}

Result<WebviewBounds> HeadlessBackend::webview_bounds(std::string_view webview) const {
  auto window = window_of_webview(webview);
  if (!window) return fail("no such web view", "headless");
  auto info = window_info(*window);
  if (!info) return std::unexpected(info.error());
  // The view fills the window's inner area from (0, 0): an 800x600 window gives {0, 0}, {800,
  // 600}.
  return WebviewBounds{{0, 0}, info->inner_size};
}

Result<void> HeadlessBackend::toggle_devtools(std::string_view webview) {
  if (!rec_->webviews.contains(webview)) return fail("no such web view", "headless");
  // Only the number of toggles per view is kept; there is no open or closed state.
  ++rec_->devtools_toggles[std::string(webview)];
  return {};
}

void HeadlessBackend::show_message_dialog(std::string_view window, MessageDialog dialog, MessageDialogDone done) {
  // The dialog is left pending and `done` is not called here; the test answers through the stored
  // callback.
  rec_->message_dialogs.push_back({std::string(window), std::move(dialog), std::move(done)});
}

void HeadlessBackend::show_file_dialog(std::string_view window, FileDialog dialog, FileDialogDone done) {
  rec_->file_dialogs.push_back({std::string(window), std::move(dialog), std::move(done)});
}

Result<void> HeadlessBackend::open_uri(const std::string& uri) {
  if (rec_->fail_open_uri) return fail("no handler for the address", "headless");
  rec_->opened_uris.push_back(uri);
  return {};
}

Result<void> HeadlessBackend::restart(const std::string& program) {
  if (rec_->fail_restart) return fail("the program cannot be found again", "headless");
  ++rec_->restarts;
  rec_->restarted_program = program;
  // quit(0) records 0 as the quit status; nothing is relaunched.
  quit(0);
  return {};
}

}  // namespace platform::headless
