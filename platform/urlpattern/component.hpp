#pragma once
// One compiled component of a pattern: its pattern string, its RE2 program and group names.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"
#include "platform/urlpattern/pattern_parser.hpp"

namespace re2 {
class RE2;
}

namespace platform::urlpattern {

class LazyRegexp;

// A component that is fixed text, optionally followed by one plain "*" (as in "https", "*" and
// "/*", most of what patterns hold), is tested without its RE2 program: building that program
// costs far more than the test.
struct PlainShape {
  std::string text;
  bool wildcard_tail = false;
};

struct Component {
  std::string pattern_string;
  std::optional<PlainShape> plain;
  // Built when compiled, or on first use for a plain component.
  std::shared_ptr<LazyRegexp> regexp;
  std::vector<std::string> group_names;
  bool has_regexp_groups = false;
};

// `component_name` only labels errors ("pathname: ...").
Result<Component> compile_component(std::string_view component_name, std::string_view input,
                                    const EncodingCallback& encode, const PatternOptions& options);

bool matches(const Component& component, std::string_view input);
// Nullopt when the input does not match; otherwise one value per group name.
std::optional<std::vector<std::optional<std::string>>> exec(const Component& component, std::string_view input);

bool matches_special_scheme(const Component& protocol_component);

}  // namespace platform::urlpattern
