// The shell plugin opens web, mail and telephone addresses with the system's handler. Local
// files, programs and every other scheme are refused: opening those is not the page's to ask.
#include <algorithm>
#include <array>

#include "platform/plugins/plugins.hpp"
#include "platform/scripts/page_scripts.hpp"
#include "platform/url/url.hpp"

namespace platform::plugins {
namespace {

constexpr std::array<std::string_view, 4> OPENABLE_SCHEMES = {"http", "https", "mailto", "tel"};

// The address as the system opener must see it: the parsed URL's own serialisation, so that
// what was checked and what is opened cannot differ.
Result<std::string> openable_address(std::string_view text) {
  auto parsed = url::parse(text);
  if (!parsed) return fail("plugin:shell|open refused the address: it is not a URL", "shell");
  if (std::ranges::find(OPENABLE_SCHEMES, parsed->scheme) == OPENABLE_SCHEMES.end())
    return fail("plugin:shell|open refused the scheme \"" + parsed->scheme +
                    "\": only http, https, mailto and tel addresses are opened",
                "shell");
  return parsed->href();
}

CommandOutcome open(CommandCall call) {
  auto path = arguments::required_text(call, "path");
  if (!path) return std::unexpected(path.error());
  auto with = arguments::optional_text(call, "with");
  if (!with) return std::unexpected(with.error());
  if (*with) return fail("plugin:shell|open refused: addresses open with the system's handler, not a chosen program", "shell");
  auto address = openable_address(*path);
  if (!address) return std::unexpected(address.error());
  if (auto opened = call.context.open_uri(*address); !opened)
    return fail("plugin:shell|open could not open the address: " + opened.error().message, "shell");
  return Json(nullptr);
}

}  // namespace

Plugin shell() {
  Plugin plugin;
  plugin.name = "shell";
  plugin.page_script = scripts::shell();
  plugin.commands.emplace("open", open);
  return plugin;
}

}  // namespace platform::plugins
