#include "platform/urlpattern/component.hpp"

#include <re2/re2.h>

#include <array>
#include <mutex>

#include "platform/urlpattern/js_regexp.hpp"
#include "platform/urlpattern/pattern_strings.hpp"

namespace platform::urlpattern {

// The component's regexp, translated to RE2's syntax and built on first use.
class LazyRegexp {
 public:
  LazyRegexp(std::string js_regexp, bool ignore_case) : js_regexp_(std::move(js_regexp)), ignore_case_(ignore_case) {}

  // On a failed translation the program matches nothing; compile_component reports the error
  // for every component whose translation can fail.
  const Result<Re2Translation>& translation() {
    build();
    return translation_;
  }
  const RE2& get() {
    build();
    return *regexp_;
  }

 private:
  void build() {
    std::call_once(once_, [this] {
      RE2::Options options;
      options.set_encoding(RE2::Options::EncodingUTF8);
      options.set_case_sensitive(!ignore_case_);
      options.set_log_errors(false);
      translation_ = translate_to_re2(js_regexp_, ignore_case_);
      regexp_ = std::make_unique<const RE2>(translation_ ? translation_->pattern : "[^\\x00-\\x{10FFFF}]", options);
    });
  }

  std::string js_regexp_;
  bool ignore_case_;
  std::once_flag once_;
  Result<Re2Translation> translation_ = fail("not translated yet");
  std::unique_ptr<const RE2> regexp_;
};

namespace {

// Past this the fixed text is left to RE2, so that its limits still decide at compile time.
constexpr std::size_t PLAIN_TEXT_LIMIT = 1024;

// The shapes whose RE2 program cannot fail to build: fixed text, then at most one unnamed-prefix
// full wildcard at the end. Case-insensitive components always take RE2.
std::optional<PlainShape> plain_shape(const std::vector<Part>& parts, const PatternOptions& options) {
  if (options.ignore_case) return std::nullopt;
  PlainShape shape;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (part.modifier != Modifier::none) return std::nullopt;
    if (part.type == PartType::fixed_text) {
      shape.text += part.value;
    } else if (part.type == PartType::full_wildcard && i + 1 == parts.size() && part.suffix.empty()) {
      shape.text += part.prefix;
      shape.wildcard_tail = true;
    } else {
      return std::nullopt;
    }
  }
  if (shape.text.size() > PLAIN_TEXT_LIMIT) return std::nullopt;
  return shape;
}

// The wildcard's "." excludes line terminators; on ASCII text that leaves only \n and \r to
// look for, and anything else goes to RE2.
enum class Tail { matches, fails, ask_regexp };
Tail plain_tail(std::string_view rest) {
  for (char c : rest) {
    if (static_cast<unsigned char>(c) >= 0x80) return Tail::ask_regexp;
    if (c == '\n' || c == '\r') return Tail::fails;
  }
  return Tail::matches;
}

std::unexpected<Error> component_error(std::string_view component_name, const std::string& why) {
  return fail(std::string(component_name) + ": " + why, "url-pattern");
}

}  // namespace

Result<Component> compile_component(std::string_view component_name, std::string_view input,
                                    const EncodingCallback& encode, const PatternOptions& options) {
  auto parts = parse_pattern_string(input, options, encode);
  if (!parts) return component_error(component_name, parts.error().message);

  Component component;
  for (const Part& part : *parts) {
    if (part.type != PartType::regexp) continue;
    component.has_regexp_groups = true;
    // Checked alone first, so that an error quotes the group the author wrote.
    if (auto alone = translate_to_re2(part.value, options.ignore_case); !alone) {
      return component_error(component_name, "the regexp group (" + part.value + ") cannot be used: " +
                                                 alone.error().message);
    }
  }
  auto generated = generate_regexp_and_names(*parts, options);
  component.regexp = std::make_shared<LazyRegexp>(std::move(generated.regexp), options.ignore_case);
  // A plain shape's translation and program cannot fail; the others are built now, so that
  // their errors are the pattern's.
  component.plain = plain_shape(*parts, options);
  if (!component.plain) {
    const auto& translated = component.regexp->translation();
    if (!translated) return component_error(component_name, translated.error().message);
    const RE2& regexp = component.regexp->get();
    if (!regexp.ok()) return component_error(component_name, "RE2 rejected the pattern: " + regexp.error());
    if (static_cast<std::size_t>(regexp.NumberOfCapturingGroups()) != generated.names.size()) {
      return component_error(component_name, "the regexp groups do not line up with the pattern's groups");
    }
  }
  component.pattern_string = generate_pattern_string(*parts, options);
  component.group_names = std::move(generated.names);
  return component;
}

bool matches(const Component& component, std::string_view input) {
  if (const auto& plain = component.plain) {
    if (!plain->wildcard_tail) return input == plain->text;
    if (!input.starts_with(plain->text)) return false;
    const Tail tail = plain_tail(input.substr(plain->text.size()));
    if (tail != Tail::ask_regexp) return tail == Tail::matches;
  }
  return component.regexp->get().Match(re2::StringPiece(input.data(), input.size()), 0, input.size(),
                                 RE2::ANCHOR_BOTH, nullptr, 0);
}

std::optional<std::vector<std::optional<std::string>>> exec(const Component& component, std::string_view input) {
  const std::size_t groups = component.group_names.size();
  const auto& translation = component.regexp->translation();
  if (!translation) return std::nullopt;
  const std::vector<bool>& empty_means_unmatched = translation->empty_means_unmatched;
  std::vector<re2::StringPiece> captures(groups + 1);
  // A group that matched nothing is told apart from one that took no part by its non-null
  // data, so the text must have an address even when it is empty.
  const char* text = input.data() != nullptr ? input.data() : "";
  if (!component.regexp->get().Match(re2::StringPiece(text, input.size()), 0, input.size(), RE2::ANCHOR_BOTH,
                               captures.data(), static_cast<int>(captures.size()))) {
    return std::nullopt;
  }
  std::vector<std::optional<std::string>> values(groups);
  for (std::size_t i = 0; i < groups; ++i) {
    const re2::StringPiece& capture = captures[i + 1];
    if (capture.data() == nullptr) continue;
    if (capture.empty() && empty_means_unmatched[i]) continue;
    values[i] = std::string(capture.data(), capture.size());
  }
  return values;
}

bool matches_special_scheme(const Component& protocol_component) {
  static constexpr std::array<std::string_view, 6> SPECIAL_SCHEMES = {"ftp", "file", "http", "https", "ws", "wss"};
  for (std::string_view scheme : SPECIAL_SCHEMES) {
    if (matches(protocol_component, scheme)) return true;
  }
  return false;
}

}  // namespace platform::urlpattern
