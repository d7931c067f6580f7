#pragma once
// Fills and canonicalises a URLPatternInit: components inherit from its base URL, relative
// pathnames resolve against the base's, and (for inputs) each component gets its canonical form.
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::urlpattern {

// `pattern`: the values are pattern text (inherited base parts get escaped, nothing is
// canonicalised, absent fields stay absent). `url`: the values are URL parts, every field set.
enum class InitType { pattern, url };

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type);

}  // namespace platform::urlpattern
