/*
 * Turns one component's pattern text into a part list: the input is decoded to code points,
 * tokenized under the strict policy, and PatternParser walks the tokens once from left to right.
 * Literal text collects in a pending run that is encoded as one fixed-text part just before a
 * group part is added or the end is reached, so parts keep their textual order. Each name, regexp
 * or wildcard becomes one part with its prefix, suffix and modifier; unnamed groups are numbered
 * from zero and a repeated name is refused.
 */
#include "platform/urlpattern/pattern_parser.hpp"

#include <algorithm>

#include "platform/urlpattern/pattern_strings.hpp"
#include "platform/urlpattern/tokenizer.hpp"
#include "platform/core/utf8.hpp"
#include "platform/urlpattern/utf8.hpp"

namespace platform::urlpattern {
namespace {

class PatternParser {
 public:
  // Holds the options and callback by reference, so both must outlive the parser;
  // parse_pattern_string builds it as a temporary and runs it at once.
  PatternParser(std::vector<Token> tokens, const PatternOptions& options, const EncodingCallback& encode)
      : tokens_(std::move(tokens)),
        options_(options),
        encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  // Each pass tries, in order, a bare part (an optional prefix character, then a name, regexp or
  // wildcard), a literal character, a braced group, and finally the end token.
  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token != nullptr || regexp_or_wildcard != nullptr) {
        std::string prefix = char_token != nullptr ? char_token->value : std::string();
        // Only the options' prefix character becomes the part's prefix. With pathname options,
        // "/:id" gives a part with prefix "/", while "-:id" adds "-" to the pending text and
        // leaves the part without a prefix.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_ += prefix;
          prefix.clear();
        }
        // Pending text becomes its own part first so that it stays ahead of the new part.
        if (auto r = flush_pending(); !r) return std::unexpected(r.error());
        const Token* modifier = try_consume_modifier();
        if (auto r = add_part(prefix, name_token, regexp_or_wildcard, "", modifier); !r) {
          return std::unexpected(r.error());
        }
        continue;
      }
      const Token* fixed = char_token;
      if (fixed == nullptr) fixed = try_consume(TokenType::escaped_char);
      if (fixed != nullptr) {
        pending_ += fixed->value;
        continue;
      }
      // Braces allow any literal prefix and suffix: "{-:id}?" keeps "-" as the prefix, unlike the
      // bare form, and makes the part optional.
      if (try_consume(TokenType::open) != nullptr) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (try_consume(TokenType::close) == nullptr) return unexpected_token("'}'");
        const Token* modifier = try_consume_modifier();
        if (auto r = add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier); !r) {
          return std::unexpected(r.error());
        }
        continue;
      }
      // Nothing else can start a part, so only the end token may follow; a stray "}" or a modifier
      // with nothing before it fails here.
      if (auto r = flush_pending(); !r) return std::unexpected(r.error());
      if (try_consume(TokenType::end) == nullptr) return unexpected_token("the end of the pattern");
    }
    return std::move(parts_);
  }

 private:
  // The returned pointer stays valid because tokens_ is never changed after construction.
  const Token* try_consume(TokenType type) {
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    return &next;
  }
  const Token* try_consume_modifier() {
    if (const Token* t = try_consume(TokenType::other_modifier)) return t;
    return try_consume(TokenType::asterisk);
  }
  // An asterisk after a name is left for try_consume_modifier, so ":id*" is a name with a
  // zero-or-more modifier, while a lone "*" is a full wildcard.
  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* t = try_consume(TokenType::regexp);
    if (name_token == nullptr && t == nullptr) t = try_consume(TokenType::asterisk);
    return t;
  }
  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* t = try_consume(TokenType::character);
      if (t == nullptr) t = try_consume(TokenType::escaped_char);
      if (t == nullptr) break;
      result += t->value;
    }
    return result;
  }
  Result<std::vector<Part>> unexpected_token(const char* wanted) const {
    const Token& t = tokens_[index_];
    std::string got = t.type == TokenType::end ? "the end of the pattern" : "'" + t.value + "'";
    return fail("expected " + std::string(wanted) + " but found " + got + " at code point " +
                    std::to_string(t.index),
                "url-pattern");
  }

  // Encodes the whole pending run at once, so adjacent characters and escapes form a single
  // fixed-text part.
  Result<void> flush_pending() {
    if (pending_.empty()) return {};
    auto encoded = encode_(pending_);
    if (!encoded) return std::unexpected(encoded.error());
    pending_.clear();
    parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), Modifier::none, {}, {}, {}});
    return {};
  }

  bool is_duplicate_name(const std::string& name) const {
    return std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; });
  }

  Result<void> add_part(const std::string& prefix, const Token* name_token, const Token* regexp_or_wildcard,
                        const std::string& suffix, const Token* modifier_token) {
    Modifier modifier = Modifier::none;
    if (modifier_token != nullptr) {
      if (modifier_token->value == "?") modifier = Modifier::optional;
      else if (modifier_token->value == "*") modifier = Modifier::zero_or_more;
      else if (modifier_token->value == "+") modifier = Modifier::one_or_more;
    }
    // A group holding only text and no modifier, such as "{abc}", is plain literal text and merges
    // into the pending run.
    if (name_token == nullptr && regexp_or_wildcard == nullptr && modifier == Modifier::none) {
      pending_ += prefix;
      return {};
    }
    if (auto r = flush_pending(); !r) return r;
    // Text with a modifier, like "{abc}?", becomes its own fixed-text part; an empty one such as
    // "{}?" is dropped.
    if (name_token == nullptr && regexp_or_wildcard == nullptr) {
      if (prefix.empty()) return {};
      auto encoded = encode_(prefix);
      if (!encoded) return std::unexpected(encoded.error());
      parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, {}, {}, {}});
      return {};
    }
    std::string regexp_value;
    if (regexp_or_wildcard == nullptr) regexp_value = segment_wildcard_;
    else if (regexp_or_wildcard->type == TokenType::asterisk) regexp_value = FULL_WILDCARD_REGEXP;
    else regexp_value = regexp_or_wildcard->value;

    PartType type = PartType::regexp;
    // A regexp equal to a wildcard's is stored as that wildcard with an empty value, so "(.*)" and
    // "*" give the same part.
    if (regexp_value == segment_wildcard_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == FULL_WILDCARD_REGEXP) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    std::string name;
    if (name_token != nullptr) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    if (is_duplicate_name(name)) return fail("the group name '" + name + "' is used twice", "url-pattern");
    auto encoded_prefix = encode_(prefix);
    if (!encoded_prefix) return std::unexpected(encoded_prefix.error());
    auto encoded_suffix = encode_(suffix);
    if (!encoded_suffix) return std::unexpected(encoded_suffix.error());
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name), std::move(*encoded_prefix),
                          std::move(*encoded_suffix)});
    return {};
  }

  std::vector<Token> tokens_;
  const PatternOptions& options_;
  const EncodingCallback& encode_;
  std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_;
  std::size_t index_ = 0;
  unsigned next_numeric_name_ = 0;
};

}  // namespace

Result<std::vector<Part>> parse_pattern_string(std::string_view input, const PatternOptions& options,
                                               const EncodingCallback& encode) {
  // Token positions, and so the code point numbers in error messages, count decoded code points,
  // not bytes.
  auto code_points = utf8::decode(input);
  if (!code_points) return fail("the pattern is not valid UTF-8", "url-pattern");
  auto tokens = tokenize(*code_points, TokenizePolicy::strict);
  if (!tokens) return std::unexpected(tokens.error());
  return PatternParser(std::move(*tokens), options, encode).run();
}

}  // namespace platform::urlpattern
