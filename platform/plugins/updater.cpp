// The updater: its settings are checked when the application is built.
#include <algorithm>

#include "platform/app/unavailable.hpp"
#include "platform/plugins/plugins.hpp"

namespace platform::plugins {

Plugin updater() {
  Plugin plugin;
  plugin.name = "updater";
  plugin.initialise = [](AppState&, const Json& settings) -> Result<void> {
    if (!settings.is_object()) return fail("missing settings: \"endpoints\" and \"pubkey\"", "updater");
    auto endpoints = settings.find("endpoints");
    if (endpoints == settings.end() || !endpoints->is_array() ||
        !std::ranges::all_of(*endpoints, [](const Json& e) {
          return e.is_string() && e.get_ref<const std::string&>().starts_with("https://");
        }))
      return fail("\"endpoints\" must be a list of https addresses", "updater");
    auto pubkey = settings.find("pubkey");
    if (pubkey == settings.end() || !pubkey->is_string() || pubkey->get_ref<const std::string&>().empty())
      return fail("\"pubkey\" must be the update verification key", "updater");
    return {};
  };
  // The application never replaces itself: a new version is installed the way the first one was.
  add_unavailable(plugin, {"check", "download", "download_and_install", "install"});
  return plugin;
}

}  // namespace platform::plugins
