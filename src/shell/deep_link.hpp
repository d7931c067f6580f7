#pragma once
// Deep links of the program's own scheme: routed to in-app paths of window "main".
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/handle.hpp"

namespace vellumora {

// Raised by the deep-link facility for every later opening, with a JSON array of URL texts.
inline constexpr std::string_view DEEP_LINK_EVENT = "deep-link://new-url";

// The URL texts of a payload that is exactly a JSON array of strings that each parse as an
// absolute URL, serialised again; none for anything else.
std::optional<std::vector<std::string>> decode_deep_link_payload(std::string_view payload);

// The in-app path that a URL text leads to.
std::string deep_link_path(std::string_view url_text);

// Takes window "main" to the path of `url_text`.
void handle_deep_link(const platform::ApplicationHandle& app, std::string_view url_text);

// The listener: routes the first URL of a decodable, non-empty payload; ignores the rest.
void handle_deep_link_event(const platform::ApplicationHandle& app, platform::Event event);
// The listener as it is subscribed, with the application it captured. It holds the application
// weakly (the application owns its listeners): while it runs, the event goes to
// `handle_deep_link_event`, and the handle taken for the call is released after it.
void handle_deep_link_event_shim(const std::weak_ptr<platform::AppState>& app, platform::Event event);

}  // namespace vellumora
