// The deep-link facility: the configured schemes, and the URLs the application was opened with.
#include "platform/app/state.hpp"
#include "platform/plugins/plugins.hpp"
#include "platform/url/url.hpp"

namespace platform::plugins {
namespace {

Result<std::vector<std::string>> read_schemes(const Json& settings) {
  if (settings.is_null()) return std::vector<std::string>{};
  auto desktop = settings.is_object() ? settings.find("desktop") : settings.end();
  if (!settings.is_object() || desktop == settings.end() || !desktop->is_object())
    return fail("expected an object with the key \"desktop\"", "deep-link");
  auto schemes = desktop->find("schemes");
  if (schemes == desktop->end() || !schemes->is_array())
    return fail("\"desktop\" needs a list \"schemes\"", "deep-link");
  std::vector<std::string> out;
  for (const auto& scheme : *schemes) {
    if (!scheme.is_string() || scheme.get_ref<const std::string&>().empty())
      return fail("every scheme must be a non-empty text", "deep-link");
    out.push_back(scheme.get<std::string>());
  }
  return out;
}

// Keeps the arguments that are URLs of a configured scheme, in their serialised form.
std::vector<std::string> links_among(const AppState& app, const std::vector<std::string>& args) {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    auto parsed = url::parse(arg);
    if (!parsed) continue;
    for (const auto& scheme : app.deep_link_schemes)
      if (parsed->scheme == scheme) links.push_back(parsed->href());
  }
  return links;
}

}  // namespace

Plugin deep_link() {
  Plugin plugin;
  plugin.name = "deep-link";
  plugin.initialise = [](AppState& app, const Json& settings) -> Result<void> {
    auto schemes = read_schemes(settings);
    if (!schemes) return std::unexpected(schemes.error());
    app.deep_link_schemes = std::move(*schemes);
    return {};
  };
  plugin.on_open = [](AppState& app, const std::vector<std::string>& args, bool at_launch) {
    auto links = links_among(app, args);
    if (links.empty()) return;
    app.current_deep_links = links;
    if (at_launch) return;  // the setup step asks for them; nobody listens yet
    ApplicationHandle(app.shared()).emit("deep-link://new-url", Json(links).dump());
  };
  plugin.commands.emplace("get_current", [](CommandRequest request) {
    const auto& app = *request.webview.app().state();
    if (app.current_deep_links.empty()) {
      request.reply.resolve(nullptr);
    } else {
      request.reply.resolve(Json(app.current_deep_links));
    }
  });
  return plugin;
}

}  // namespace platform::plugins
