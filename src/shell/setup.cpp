#include <functional>
#include <memory>

#include "platform/url/url.hpp"
#include "src/shell/deep_link.hpp"
#include "src/shell/menu.hpp"
#include "src/shell/shell.hpp"

namespace vellumora {

platform::Result<void> setup_app(platform::ApplicationHandle app) {
  if (auto menu = install_app_menu(app); !menu) return menu;

  // Schemes are declared by the installed desktop entry where the system refuses them at run
  // time, so a refusal here changes nothing.
  (void)app.register_deep_link_schemes();

  // The link the program was launched with: routed now, since nobody listened for it yet.
  if (auto current = app.current_deep_links(); current && *current && !(*current)->empty())
    handle_deep_link(app, (*current)->front().href());

  // The listener lives as long as the application; events only arrive while it runs.
  app.listen(std::string(DEEP_LINK_EVENT), std::bind_front(handle_deep_link_event_shim, app.weak()));
  return {};
}

}  // namespace vellumora
