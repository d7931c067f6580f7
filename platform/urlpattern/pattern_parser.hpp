#pragma once
// Parses one component's pattern text into a part list.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::urlpattern {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class Modifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text, or the regexp of a regexp part
  Modifier modifier = Modifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

struct PatternOptions {
  std::string delimiter;  // one code point or empty
  std::string prefix;     // one code point or empty
  bool ignore_case = false;
};

inline const PatternOptions default_options{};
inline const PatternOptions hostname_options{".", "", false};
inline const PatternOptions pathname_options{"/", "/", false};

// Canonicalises fixed text of a component; fails on text the URL parser rejects.
using EncodingCallback = std::function<Result<std::string>(std::string_view)>;

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode);

}  // namespace platform::urlpattern
