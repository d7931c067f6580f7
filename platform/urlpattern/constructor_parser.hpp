#pragma once
// Splits a constructor string ("https://*.example:8080/a/:b?q#h") into per-component pattern
// text. Braces group, so "{a:b}" stays in one component.
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::urlpattern {

Result<UrlPatternInit> parse_constructor_string(std::string_view input);

}  // namespace platform::urlpattern
