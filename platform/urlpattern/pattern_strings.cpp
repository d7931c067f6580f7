/*
 * Converts a part list back into text in two forms: an anchored regular expression with the names
 * of the groups it captures, and a normalised pattern string meant to parse back to the same
 * parts. Both use the shared escaping helpers, and wildcards are rebuilt from the part type and
 * the delimiter option rather than from a stored value.
 */
#include "platform/urlpattern/pattern_strings.hpp"

#include "platform/urlpattern/tokenizer.hpp"
#include "platform/urlpattern/utf8.hpp"

namespace platform::urlpattern {
namespace {

std::string_view modifier_string(Modifier m) {
  switch (m) {
    case Modifier::optional: return "?";
    case Modifier::zero_or_more: return "*";
    case Modifier::one_or_more: return "+";
    case Modifier::none: break;
  }
  return "";
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with_name_code_point(std::string_view text) {
  auto cp = first_code_point(text);
  return cp && is_valid_name_code_point(*cp, false);
}

}  // namespace

// Works byte by byte; UTF-8 lead and continuation bytes are never in the ASCII set, so non-ASCII
// text passes unchanged.
std::string escape_pattern_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string escape_regexp_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// With the pathname delimiter "/" this gives "[^\/]+?", one or more non-delimiter characters
// matched lazily.
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

// Every non-fixed part adds exactly one capturing group and one name; fixed text with a modifier
// only gets a non-capturing group.
RegexpAndNames generate_regexp_and_names(const std::vector<Part>& parts, const PatternOptions& options) {
  RegexpAndNames out;
  std::string& re = out.regexp;
  re = "^";
  for (const Part& part : parts) {
    const std::string_view modifier = modifier_string(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        re += escape_regexp_string(part.value);
      } else {
        re += "(?:" + escape_regexp_string(part.value) + ")";
        re += modifier;
      }
      continue;
    }
    out.names.push_back(part.name);
    std::string value = part.value;
    if (part.type == PartType::segment_wildcard) value = segment_wildcard_regexp(options);
    else if (part.type == PartType::full_wildcard) value = std::string(FULL_WILDCARD_REGEXP);

    const bool single = part.modifier == Modifier::none || part.modifier == Modifier::optional;
    // Without prefix or suffix, a repeated part is wrapped so that its group captures all
    // repetitions: ":x+" becomes "((?:[^\/]+?)+)".
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        re += "(" + value + ")";
        re += modifier;
      } else {
        re += "((?:" + value + ")";
        re += modifier;
        re += ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      re += "(?:" + prefix + "(" + value + ")" + suffix + ")";
      re += modifier;
      continue;
    }
    // A repeated part with a prefix captures every repetition in one group, joined by suffix then
    // prefix: with pathname options "/:id+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", and
    // zero_or_more makes that whole unit optional.
    re += "(?:" + prefix + "((?:" + value + ")(?:" + suffix + prefix + "(?:" + value + "))*)" + suffix + ")";
    if (part.modifier == Modifier::zero_or_more) re += "?";
  }
  re += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    if (part.type == PartType::fixed_text) {
      if (part.modifier == Modifier::none) {
        result += escape_pattern_string(part.value);
      } else {
        result += "{" + escape_pattern_string(part.value) + "}";
        result += modifier_string(part.modifier);
      }
      continue;
    }
    // Names starting with a digit are the numbers given to unnamed groups, so they are not written
    // out.
    const bool custom_name = !part.name.empty() && !is_ascii_digit(part.name[0]);
    bool needs_grouping = !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // ":foo" followed by text starting with a name character, or by an unnamed "(...)" or "*",
    // would be read as part of foo, so braces are added: "{:foo}bar".
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == Modifier::none && next != nullptr && next->prefix.empty() && next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = starts_with_name_code_point(next->value);
      } else {
        needs_grouping = !next->name.empty() && is_ascii_digit(next->name[0]);
      }
    }
    // A part with no prefix after text ending in the prefix character would re-parse with that
    // character as its prefix, so "/" then ":id" is written "/{:id}".
    if (!needs_grouping && part.prefix.empty() && previous != nullptr &&
        previous->type == PartType::fixed_text && !options.prefix.empty()) {
      auto last = last_code_point(previous->value);
      auto prefix_cp = first_code_point(options.prefix);
      needs_grouping = last && prefix_cp && *last == *prefix_cp;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result += ":" + part.name;
    if (part.type == PartType::regexp) {
      result += "(" + part.value + ")";
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result += "(" + segment_wildcard_regexp(options) + ")";
    } else if (part.type == PartType::full_wildcard) {
      // Right after a group part with no modifier, a bare "*" would parse as that part's modifier,
      // so "(.*)" is written instead.
      if (!custom_name && (previous == nullptr || previous->type == PartType::fixed_text ||
                           previous->modifier != Modifier::none || needs_grouping || !part.prefix.empty())) {
        result += "*";
      } else {
        result += "(" + std::string(FULL_WILDCARD_REGEXP) + ")";
      }
    }
    // The backslash stops a suffix like "bar" from extending the name: "{:foo\bar}".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        starts_with_name_code_point(part.suffix)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier_string(part.modifier);
  }
  return result;
}

}  // namespace platform::urlpattern
