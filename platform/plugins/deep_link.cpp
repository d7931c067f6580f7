// The deep-link facility: the configured schemes, and the URLs the application was opened with.
#include "platform/plugins/plugins.hpp"
#include "platform/scripts/page_scripts.hpp"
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
std::vector<std::string> links_among(const std::vector<std::string>& schemes, const std::vector<std::string>& args) {
  std::vector<std::string> links;
  for (const auto& arg : args) {
    auto parsed = url::parse(arg);
    if (!parsed) continue;
    for (const auto& scheme : schemes)
      if (parsed->scheme == scheme) links.push_back(parsed->href());
  }
  return links;
}

}  // namespace

Plugin deep_link() {
  // The configured schemes, read when the application is built.
  auto schemes = std::make_shared<std::vector<std::string>>();
  Plugin plugin;
  plugin.name = "deep-link";
  plugin.page_script = scripts::deep_link();
  plugin.initialise = [schemes](const PluginContext&, const Json& settings) -> Result<void> {
    auto read = read_schemes(settings);
    if (!read) return std::unexpected(read.error());
    *schemes = std::move(*read);
    return {};
  };
  plugin.on_open = [schemes](const PluginContext& context, const std::vector<std::string>& args, bool at_launch) {
    auto links = links_among(*schemes, args);
    if (links.empty()) return;
    context.set_current_deep_links(links);
    if (at_launch) return;  // the setup step asks for them; nobody listens yet
    context.emit("deep-link://new-url", Json(links).dump());
  };
  plugin.commands.emplace("get_current", [](CommandCall call) -> CommandOutcome {
    auto links = call.context.current_deep_links();
    return links.empty() ? Json(nullptr) : Json(std::move(links));
  });
  return plugin;
}

}  // namespace platform::plugins
