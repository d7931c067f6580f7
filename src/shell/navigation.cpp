#include "src/shell/navigation.hpp"

#include <algorithm>

#include "config/identity.hpp"

namespace vellumora {

std::optional<MainWindow> main_window(const platform::ApplicationHandle& app) {
  auto webview = app.get_webview(config::MAIN_WINDOW_LABEL);
  if (!webview) return std::nullopt;
  auto window = webview->window();
  if (!window) return std::nullopt;
  // A window that has gained other web views is no longer the window the studio lives in.
  auto views = window->webviews();
  bool only_its_own = std::ranges::all_of(
      views, [&](const platform::WebviewHandle& view) { return view.label() == window->label(); });
  if (!only_its_own) return std::nullopt;
  return MainWindow{std::move(*window), std::move(*webview)};
}

void navigate_in_app(const platform::ApplicationHandle& app, std::string_view path) {
  auto main = main_window(app);
  if (!main) return;
  // The hook is the studio's: a document the policy does not admit gets neither the script nor the
  // path, and the window loads the studio's page instead.
  std::string url = in_app_url(path);
  (void)main->webview.eval_or_load(navigation_script(path, url), url);
  (void)main->window.set_focus();
}

}  // namespace vellumora
