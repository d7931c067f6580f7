#pragma once
// Turns a part list back into text: the regular expression that matches a component (in
// JavaScript syntax, translated for RE2 later) and the normalised pattern string.
#include <string>
#include <string_view>
#include <vector>

#include "platform/urlpattern/pattern_parser.hpp"

namespace platform::urlpattern {

inline constexpr std::string_view FULL_WILDCARD_REGEXP = ".*";

std::string escape_pattern_string(std::string_view input);
std::string escape_regexp_string(std::string_view input);
std::string segment_wildcard_regexp(const PatternOptions& options);

struct RegexpAndNames {
  std::string regexp;
  std::vector<std::string> names;  // one per capturing group, in order
};
RegexpAndNames generate_regexp_and_names(const std::vector<Part>& parts, const PatternOptions& options);

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

}  // namespace platform::urlpattern
