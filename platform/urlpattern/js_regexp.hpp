#pragma once
// Rewrites a JavaScript regular expression (the 'v' flag grammar, which component regexps
// use) into RE2 syntax. What RE2 cannot run in linear time - lookaround, backreferences,
// properties of strings - is refused with the reason.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::urlpattern {

struct Re2Translation {
  std::string pattern;
  // Per capturing group: the group is the whole body of a '?' quantifier. JavaScript never
  // lets such a group match the empty string (it skips the group instead), so an empty
  // capture there reads as "did not take part".
  std::vector<bool> empty_means_unmatched;
};

Result<Re2Translation> translate_to_re2(std::string_view js_regexp, bool ignore_case);

}  // namespace platform::urlpattern
