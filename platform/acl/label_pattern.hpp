#pragma once
// Wildcard patterns for window and web-view labels: "*" matches any run of characters, "?" exactly
// one character (a Unicode scalar value), everything else itself. No escapes: "main" matches only
// "main".
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::acl {

struct LabelPattern {
  std::string text;                // as written, for diagnostics
  std::vector<char32_t> program;   // decoded pattern; wildcards use values above U+10FFFF
  bool literal = false;            // no wildcard: matching is a byte comparison with text

  friend bool operator==(const LabelPattern&, const LabelPattern&) = default;
};

// Fails (source "acl") on an empty text or a text that is not valid UTF-8.
Result<LabelPattern> compile_label_pattern(std::string_view text);

// A label that is not valid UTF-8 matches no pattern.
bool matches(const LabelPattern& pattern, std::string_view label);

}  // namespace platform::acl
