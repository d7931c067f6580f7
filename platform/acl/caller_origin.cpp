/*
 * Compiles a URL Pattern string into a remote origin that holds the compiled pattern, shared by
 * its copies, and its own copy of the text.
 */
#include "platform/acl/caller_origin.hpp"

#include <utility>

#include "platform/urlpattern/url_pattern.hpp"

namespace platform::acl {

Result<RemoteOrigin> compile_remote_origin(std::string_view pattern_text) {
  auto compiled = urlpattern::UrlPattern::compile(pattern_text);
  if (!compiled) {
    Error error = std::move(compiled.error());
    // Keeps the compiler's error and its source, prefixing the message with the pattern text.
    error.message = "remote origin pattern \"" + std::string(pattern_text) +
                    "\" does not compile: " + error.message;
    return std::unexpected(std::move(error));
  }
  return RemoteOrigin{std::make_shared<const urlpattern::UrlPattern>(std::move(*compiled)),
                      std::string(pattern_text)};
}

}  // namespace platform::acl
