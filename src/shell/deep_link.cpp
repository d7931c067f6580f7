/*
 * Turns deep-link URLs into in-app paths and sends window "main" there. decode_deep_link_payload
 * checks the event payload and normalises each URL. deep_link_path strips the program's own scheme
 * prefix and maps room links through parse_room_number and room_path. Any other text becomes a
 * path that starts with one slash. The handlers pass the path of the first URL to navigate_in_app.
 */
#include "src/shell/deep_link.hpp"

#include <utility>

#include "config/identity.hpp"
#include "platform/core/json_text.hpp"
#include "platform/url/url.hpp"
#include "src/shell/navigation.hpp"
#include "src/shell/room_number.hpp"

namespace vellumora {
namespace {

constexpr std::string_view ROOM_ROUTE = "room/";
constexpr std::string_view OPEN_ROUTE = "open/";

void strip_leading_slashes(std::string_view& text) {
  while (text.starts_with('/')) text.remove_prefix(1);
}
void strip_trailing_slashes(std::string_view& text) {
  while (text.ends_with('/')) text.remove_suffix(1);
}

}  // namespace

std::optional<std::vector<std::string>> decode_deep_link_payload(std::string_view payload) {
  auto json = platform::parse_json_text(payload);
  // A parse failure, a non-array, or any single bad element rejects the whole payload, not just
  // that element.
  if (!json || !json->is_array()) return std::nullopt;
  std::vector<std::string> urls;
  urls.reserve(json->size());
  for (const auto& element : *json) {
    if (!element.is_string()) return std::nullopt;
    auto url = platform::url::parse(element.get_ref<const std::string&>());
    if (!url) return std::nullopt;
    urls.push_back(url->href());
  }
  return urls;
}

std::string deep_link_path(std::string_view url_text) {
  std::string_view rest = url_text;
  const std::string own_prefix = std::string(config::DEEP_LINK_SCHEME) + "://";
  // Texts of other schemes, or of none, are routed as they are.
  if (rest.starts_with(own_prefix)) rest.remove_prefix(own_prefix.size());
  strip_leading_slashes(rest);
  // A room link whose number does not parse falls through and is routed as an ordinary path:
  // "room/abc" gives "/room/abc".
  if (rest.starts_with(ROOM_ROUTE)) {
    std::string_view number = rest.substr(ROOM_ROUTE.size());
    strip_trailing_slashes(number);
    if (auto room = parse_room_number(number)) return std::string(room_path(*room));
  }
  // Only one "open/" is removed: "open/open/x" gives "/open/x".
  if (rest.starts_with(OPEN_ROUTE)) rest.remove_prefix(OPEN_ROUTE.size());
  strip_trailing_slashes(rest);
  // "//host/x" or "/\\host/x" would leave the studio when the page assigns it to location.
  while (rest.starts_with('/') || rest.starts_with('\\')) rest.remove_prefix(1);
  // An empty remainder, as for the bare scheme prefix, gives "/".
  return "/" + std::string(rest);
}

void handle_deep_link(const platform::ApplicationHandle& app, std::string_view url_text) {
  navigate_in_app(app, deep_link_path(url_text));
}

void handle_deep_link_event(const platform::ApplicationHandle& app, platform::Event event) {
  auto urls = decode_deep_link_payload(event.payload);
  if (!urls || urls->empty()) return;
  handle_deep_link(app, urls->front());  // one opening, one place: later URLs are not routed
}

void handle_deep_link_event_shim(const std::weak_ptr<platform::AppState>& app, platform::Event event) {
  if (auto live = platform::ApplicationHandle::lock(app)) handle_deep_link_event(*live, std::move(event));
}

}  // namespace vellumora
