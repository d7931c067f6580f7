/*
 * Builds the address and the script that move the studio page to an in-app path.
 */
#include "src/shell/navigation_script.hpp"

#include "config/build_settings.hpp"
#include "platform/ipc/value_description.hpp"

namespace vellumora {

std::string in_app_url(std::string_view path) {
  std::string url(config::PRODUCTION_ORIGIN);
  // E.g. "films" and "/films" both give the origin followed by "/films".
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

std::string navigation_script(std::string_view path, std::string_view url) {
  // Quoted once and used in both fallbacks: when the hook is absent and when calling it throws.
  const std::string quoted_url = platform::quote_script_text(url);
  std::string script =
      "(function(){ try { if (typeof window.__VELLUMORA_NAVIGATE__ === 'function') { "
      "window.__VELLUMORA_NAVIGATE__(";
  script += platform::quote_script_text(path);
  script += "); } else { location.assign(";
  script += quoted_url;
  script += "); } } catch (e) { location.assign(";
  script += quoted_url;
  script += "); } })();";
  return script;
}

}  // namespace vellumora
