#pragma once
// One compiled component of a pattern: its pattern string, its RE2 program and group names.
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

struct Component {
  std::string pattern_string;
  std::shared_ptr<const re2::RE2> regexp;
  std::vector<std::string> group_names;
  std::vector<bool> empty_means_unmatched;  // per group, see Re2Translation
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
