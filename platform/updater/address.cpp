#include "platform/updater/address.hpp"

#include "platform/url/url.hpp"

namespace platform::updater {

bool loopback_http_allowed() { return VELLUMORA_UPDATE_ALLOW_LOOPBACK_HTTP; }

Result<std::string> check_update_address(std::string_view address, std::string_view what) {
  const auto quoted = [&] { return "\"" + std::string(address) + "\""; };
  auto url = url::parse(address);
  if (!url) return fail(std::string(what) + " is not a valid URL: " + quoted(), "updater");
  if (url->protocol() == "https:" && !url->hostname().empty()) return url->href();
  if (url->protocol() == "http:" && url->hostname() == "127.0.0.1" && loopback_http_allowed())
    return url->href();
  return fail(std::string(what) + " is not https: " + quoted(), "updater");
}

}  // namespace platform::updater
