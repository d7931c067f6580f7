/*
 * Translates a JavaScript regular expression into RE2 syntax with a recursive-descent Translator.
 * It decodes the UTF-8 source to code points and appends RE2 text to result_.pattern as each
 * construct is parsed. Letters and digits are written as they are. Every other literal becomes a
 * \x{...} escape. Every class, including ".", \d and \p{...}, becomes explicit code point ranges
 * built with CodePointSet, and with ignore_case each set is closed over case first. Constructs RE2
 * cannot express are errors that report the code point offset of pos_. Each capturing group adds
 * an entry to empty_means_unmatched, in the order its '(' appears.
 */
#include "platform/urlpattern/js_regexp.hpp"

#include <cstdio>
#include <optional>

#include "platform/urlpattern/char_set.hpp"
#include "platform/core/utf8.hpp"
#include "platform/urlpattern/utf8.hpp"

namespace platform::urlpattern {
namespace {

// Limits how deep groups, and separately classes, may nest, which bounds the recursion depth.
constexpr int MAX_NESTING = 64;
// Counts above this are rejected here, so they never reach RE2.
constexpr unsigned MAX_REPEAT = 1000;  // RE2's own limit
// Outside a class, only these characters and '/' may be escaped to stand for themselves.
constexpr std::u32string_view SYNTAX_CHARACTERS = U"^$\\.*+?()[]{}|";
// Inside a class these must always be escaped.
constexpr std::u32string_view CLASS_SYNTAX_CHARACTERS = U"()[]{}/-\\|";
// Inside a class these punctuators may be escaped to stand for themselves.
constexpr std::u32string_view CLASS_RESERVED_PUNCTUATORS = U"&-!#%,:;<=>@`~";
// Inside a class, each of these is an error when it appears twice in a row.
constexpr std::u32string_view CLASS_RESERVED_DOUBLES = U"&!#$%*+,.:;<=>?@^`~";

bool contains(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
// For example, 'b' and 'B' both give 11.
std::optional<unsigned> hex_value(char32_t c) {
  if (is_digit(c)) return c - U'0';
  if (c >= U'a' && c <= U'f') return c - U'a' + 10;
  if (c >= U'A' && c <= U'F') return c - U'A' + 10;
  return std::nullopt;
}

// The longest output, "\x{10FFFF}", is 10 characters plus the terminator, which fits the buffer.
std::string hex_escape(char32_t cp) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%X}", static_cast<unsigned>(cp));
  return buffer;
}

// Anything other than an ASCII letter or digit is escaped, so RE2 can never read a literal as
// syntax. For example, '.' becomes "\x{2E}".
std::string emit_literal(char32_t cp) {
  if (is_digit(cp) || is_ascii_letter(cp)) return std::string(1, static_cast<char>(cp));
  return hex_escape(cp);
}

// For example, {0x30-0x39, 0x5F} becomes "[\x{30}-\x{39}\x{5F}]". An empty set becomes a class
// that matches nothing.
std::string emit_set(CodePointSet set) {
  CodePointSet surrogates;
  surrogates.add_range(0xD800, 0xDFFF);  // cannot occur in UTF-8 text
  set.remove_all(surrogates);
  const auto ranges = set.ranges();
  if (ranges.empty()) return "[^\\x{0}-\\x{10FFFF}]";
  std::string out = "[";
  for (const auto& [first, last] : ranges) {
    out += hex_escape(first);
    if (last != first) out += "-" + hex_escape(last);
  }
  out += "]";
  return out;
}

class Translator {
 public:
  Translator(std::u32string source, bool ignore_case) : src_(std::move(source)), ignore_case_(ignore_case) {}

  Result<Re2Translation> run() {
    // disjunction stops at the end of input or at a ')' it did not open, so any text left over is
    // a stray ')'.
    if (auto r = disjunction(0); !r) return std::unexpected(r.error());
    if (pos_ < src_.size()) return error("unmatched ')'");
    return std::move(result_);
  }

 private:
  using Void = Result<void>;

  std::unexpected<Error> error(const std::string& why) const {
    // The offset counts code points, not UTF-8 bytes.
    return fail(why + " (at offset " + std::to_string(pos_) + " of the regular expression)", "url-pattern");
  }
  bool eof() const { return pos_ >= src_.size(); }
  // Returns 0 past the end, so lookahead tests such as is_digit(peek(1)) fail there.
  char32_t peek(std::size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : 0; }
  bool at(std::u32string_view text) const { return std::u32string_view(src_).substr(pos_).starts_with(text); }
  bool eat(char32_t c) {
    if (eof() || src_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  std::string& out() { return result_.pattern; }

  // With ignore_case, [a-c] becomes a-c plus A-C and any other code points that ICU treats as
  // case-equivalent.
  CodePointSet fold(CodePointSet set) const {
    if (ignore_case_) set.close_over_case();
    return set;
  }

  Void disjunction(int depth) {
    if (depth > MAX_NESTING) return error("groups are nested too deeply");
    if (auto r = alternative(depth); !r) return r;
    while (eat(U'|')) {
      out() += "|";
      if (auto r = alternative(depth); !r) return r;
    }
    return {};
  }

  Void alternative(int depth) {
    // Stops before '|' or ')' and leaves them for disjunction and group to consume.
    while (!eof() && peek() != U'|' && peek() != U')') {
      if (auto r = term(depth); !r) return r;
    }
    return {};
  }

  Void term(int depth) {
    const char32_t c = peek();
    if (c == U'^' || c == U'$') {
      ++pos_;
      out() += static_cast<char>(c);
      return no_quantifier();
    }
    // \b and \B are copied into the output as RE2 assertions, and they may not take a quantifier.
    if (c == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
      out() += peek(1) == U'b' ? "\\b" : "\\B";
      pos_ += 2;
      return no_quantifier();
    }
    std::optional<std::size_t> capture;
    if (c == U'(') {
      auto r = group(depth);
      if (!r) return std::unexpected(r.error());
      capture = *r;
    } else if (c == U'[') {
      ++pos_;
      auto set = class_body(depth + 1);
      if (!set) return std::unexpected(set.error());
      out() += emit_set(std::move(*set));
    } else if (c == U'.') {
      ++pos_;
      // "." means every code point except the four line terminators, and it is written out as
      // explicit ranges.
      CodePointSet dot = line_terminator_set();
      dot.complement();
      out() += emit_set(std::move(dot));
    } else if (c == U'*' || c == U'+' || c == U'?') {
      return error("nothing to repeat before '" + std::string(1, static_cast<char>(c)) + "'");
    } else if (c == U'{') {
      // In this translation a bare '{' is valid only as the start of a quantifier.
      return error("a '{' that does not start a repetition must be escaped");
    } else if (c == U'}' || c == U']') {
      return error("a lone '" + std::string(1, static_cast<char>(c)) + "' must be escaped");
    } else if (c == U'\\') {
      if (auto r = atom_escape(); !r) return r;
    } else {
      ++pos_;
      out() += emit_literal(c);
    }
    return quantifier(capture);
  }

  Void no_quantifier() {
    // A '{' counts as a quantifier only when a digit follows it. So "^{2}" is an error here, while
    // "^{a" fails later, in term.
    if (!eof() && (contains(U"*+?", peek()) || (peek() == U'{' && is_digit(peek(1))))) {
      return error("an assertion cannot be repeated");
    }
    return {};
  }

  std::optional<unsigned> number() {
    if (!is_digit(peek())) return std::nullopt;
    unsigned long value = 0;
    while (is_digit(peek())) {
      // The value is capped at 2^30, so a long digit string cannot overflow. The MAX_REPEAT check
      // then rejects it.
      value = std::min<unsigned long>(value * 10 + (peek() - U'0'), 1UL << 30);
      ++pos_;
    }
    return static_cast<unsigned>(value);
  }

  // capture is the index of the group this quantifier applies to, if that group captures.
  Void quantifier(std::optional<std::size_t> capture) {
    if (eof()) return {};
    unsigned min = 0;
    std::optional<unsigned> max;
    const char32_t c = peek();
    if (c == U'*') {
      ++pos_;
      out() += "*";
    } else if (c == U'+') {
      ++pos_;
      min = 1;
      out() += "+";
    } else if (c == U'?') {
      ++pos_;
      max = 1;
      out() += "?";
    } else if (c == U'{') {
      ++pos_;
      auto low = number();
      if (!low) return error("a '{' that does not start a repetition must be escaped");
      min = *low;
      max = low;
      if (eat(U',')) {
        max = number();
        if (max && *max < min) return error("the repetition range {n,m} has m below n");
      }
      if (!eat(U'}')) return error("a '{' that does not start a repetition must be escaped");
      if (min > MAX_REPEAT || (max && *max > MAX_REPEAT)) {
        return error("repetition counts above " + std::to_string(MAX_REPEAT) + " are not supported");
      }
      // For example, {3} gives "{3}", {2,} gives "{2,}", {2,5} gives "{2,5}", and {4,4} gives
      // "{4}".
      out() += "{" + std::to_string(min);
      if (!max) out() += ",";
      else if (*max != min) out() += "," + std::to_string(*max);
      out() += "}";
    } else {
      return {};
    }
    // A trailing '?' makes the quantifier lazy, and it is copied as it is.
    if (eat(U'?')) out() += "?";
    // A capturing group under ? or {0,1} that captured the empty string is later reported by exec
    // as unmatched. For example, "(a*)?" applied to "" gives no value for that group.
    if (capture && min == 0 && max == 1u) result_.empty_means_unmatched[*capture] = true;
    if (!eof() && (contains(U"*+?", peek()) || (peek() == U'{' && is_digit(peek(1))))) {
      return error("nothing to repeat: a quantifier follows another quantifier");
    }
    return {};
  }

  // Returns the index of the capturing group it opened, if any.
  Result<std::optional<std::size_t>> group(int depth) {
    std::optional<std::size_t> capture;
    // The lookarounds are checked before the general "(?<" case, which would otherwise read "(?<="
    // as a named group.
    if (at(U"(?=") || at(U"(?!")) return error("lookahead is not supported: RE2 cannot express it");
    if (at(U"(?<=") || at(U"(?<!")) return error("lookbehind is not supported: RE2 cannot express it");
    if (at(U"(?:")) {
      pos_ += 3;
      out() += "(?:";
    } else if (at(U"(?<")) {
      pos_ += 3;
      const std::size_t start = pos_;
      while (!eof() && peek() != U'>') ++pos_;
      if (eof()) return error("a group name is not closed with '>'");
      if (auto r = check_group_name(std::u32string_view(src_).substr(start, pos_ - start)); !r) {
        return std::unexpected(r.error());
      }
      ++pos_;
      // Only the pattern's own parts report groups; a named group inside a custom regexp
      // would shift their numbering, so it does not capture here.
      out() += "(?:";
    } else if (at(U"(?")) {
      // Advancing by one leaves pos_ on '?', so peek(1) is the character after it, and the message
      // quotes that character.
      ++pos_;
      return error("'(?" + utf8::encode(std::u32string(1, peek(1))) +
                   "' is not a supported group (only (?:...) and (?<name>...) are)");
    } else {
      ++pos_;
      // The index equals the number of capturing groups opened so far. For example, "(a)(b(c))"
      // gives the indexes 0, 1 and 2, in the same order RE2 numbers its groups.
      capture = result_.empty_means_unmatched.size();
      result_.empty_means_unmatched.push_back(false);
      out() += "(";
    }
    if (auto r = disjunction(depth + 1); !r) return std::unexpected(r.error());
    if (!eat(U')')) return error("a group is not closed with ')'");
    out() += ")";
    return capture;
  }

  // For example, "$x" and "_1" are accepted, but "1a" and any non-ASCII name are rejected.
  Void check_group_name(std::u32string_view name) {
    if (name.empty()) return error("a group name is empty");
    for (std::size_t i = 0; i < name.size(); ++i) {
      const char32_t c = name[i];
      const bool ok = c == U'$' || c == U'_' || is_ascii_letter(c) || (i > 0 && is_digit(c));
      if (!ok) return error("a group name must be an ASCII identifier");
    }
    return {};
  }

  // After a backslash outside a class.
  Void atom_escape() {
    ++pos_;
    if (eof()) return error("the regular expression ends with a backslash");
    const char32_t c = peek();
    if (c == U'k') return error("backreferences are not supported: RE2 cannot express them");
    // \0 is not a backreference, and character_escape handles it.
    if (c >= U'1' && c <= U'9') return error("backreferences are not supported: RE2 cannot express them");
    // A class escape is tried first. Only if it does not apply is the escape read as a single
    // character.
    if (auto set = class_escape(); set) {
      if (!*set) return std::unexpected(set->error());
      out() += emit_set(std::move(**set));
      return {};
    }
    auto cp = character_escape();
    if (!cp) return std::unexpected(cp.error());
    out() += emit_literal(*cp);
    return {};
  }

  // \d \D \s \S \w \W \p{..} \P{..} at pos_ (just after the backslash); nullopt if not one.
  std::optional<Result<CodePointSet>> class_escape() {
    const char32_t c = peek();
    CodePointSet set;
    if (c == U'd' || c == U'D') {
      set = digit_set();
    } else if (c == U's' || c == U'S') {
      set = space_set();
    } else if (c == U'w' || c == U'W') {
      set = word_set();
    } else if (c == U'p' || c == U'P') {
      // \p and \P advance here because property_escape reads the braces. The other escapes advance
      // at the shared step below.
      ++pos_;
      auto property = property_escape();
      if (!property) return Result<CodePointSet>(std::unexpected(property.error()));
      set = fold(std::move(*property));
      if (c == U'P') set.complement();
      return Result<CodePointSet>(std::move(set));
    } else {
      return std::nullopt;
    }
    ++pos_;
    set = fold(std::move(set));
    if (c == U'D' || c == U'S' || c == U'W') set.complement();
    return Result<CodePointSet>(std::move(set));
  }

  // For example, "\p{Lu}" gives an empty name and the value "Lu", and "\p{Script=Greek}" gives the
  // name "Script" and the value "Greek". Only ASCII letters, digits and '_' are read.
  Result<CodePointSet> property_escape() {
    if (!eat(U'{')) return error("\\p and \\P need a property in braces");
    auto read = [&] {
      std::string text;
      while (!eof() && (is_ascii_letter(peek()) || is_digit(peek()) || peek() == U'_')) {
        text.push_back(static_cast<char>(peek()));
        ++pos_;
      }
      return text;
    };
    std::string name = read();
    std::string value;
    if (eat(U'=')) {
      value = read();
      if (name.empty() || value.empty()) return error("a property escape is malformed");
    } else {
      value = std::move(name);
      name.clear();
    }
    if (!eat(U'}')) return error("a property escape is not closed with '}'");
    auto set = property_set(name, value);
    // The error is rebuilt so that its message carries the offset in the regular expression.
    if (!set) return error(set.error().message);
    return set;
  }

  // CharacterEscape at pos_ (just after the backslash).
  Result<char32_t> character_escape() {
    const char32_t c = peek();
    ++pos_;
    switch (c) {
      case U'f': return U'\f';
      case U'n': return U'\n';
      case U'r': return U'\r';
      case U't': return U'\t';
      case U'v': return U'\v';
      case U'c':
        if (is_ascii_letter(peek())) return src_[pos_++] % 32;
        return error("\\c must be followed by an ASCII letter");
      case U'0':
        if (is_digit(peek())) return error("octal escapes are not allowed");
        return U'\0';
      case U'x': {
        auto hi = hex_value(peek());
        auto lo = hex_value(peek(1));
        if (!hi || !lo) return error("\\x must be followed by two hex digits");
        pos_ += 2;
        return static_cast<char32_t>(*hi * 16 + *lo);
      }
      case U'u': return unicode_escape();
      default: break;
    }
    // Identity escapes are limited to the syntax characters and '/'. pos_ is moved back so the
    // error offset points at the escaped character.
    if (contains(SYNTAX_CHARACTERS, c) || c == U'/') return c;
    --pos_;
    return error("'\\" + utf8::encode(std::u32string(1, c)) + "' is not a valid escape");
  }

  // All four digits are checked before pos_ moves, so a failure leaves pos_ unchanged.
  std::optional<char32_t> four_hex() {
    char32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      auto digit = hex_value(peek(static_cast<std::size_t>(i)));
      if (!digit) return std::nullopt;
      value = value * 16 + *digit;
    }
    pos_ += 4;
    return value;
  }

  // After "\u".
  Result<char32_t> unicode_escape() {
    if (eat(U'{')) {
      char32_t value = 0;
      bool any = false;
      while (auto digit = hex_value(peek())) {
        value = value * 16 + *digit;
        // The check runs after each digit, so the value cannot overflow. Leading zeros are
        // allowed.
        if (value > 0x10FFFF) return error("\\u{...} is above U+10FFFF");
        any = true;
        ++pos_;
      }
      if (!any || !eat(U'}')) return error("\\u{...} is malformed");
      return value;
    }
    auto unit = four_hex();
    if (!unit) return error("\\u must be followed by four hex digits or {...}");
    if (*unit >= 0xD800 && *unit <= 0xDBFF && peek() == U'\\' && peek(1) == U'u') {
      const std::size_t save = pos_;
      pos_ += 2;
      auto trail = four_hex();
      if (trail && *trail >= 0xDC00 && *trail <= 0xDFFF) {
        return 0x10000 + ((*unit - 0xD800) << 10) + (*trail - 0xDC00);
      }
      pos_ = save;
    }
    return *unit;
  }

  // Character classes, after the '['.
  Result<CodePointSet> class_body(int depth) {
    if (depth > MAX_NESTING) return error("character classes are nested too deeply");
    const bool negate = eat(U'^');
    CodePointSet result;
    // "[]" is the empty set, and "[^]" is its complement, every code point.
    if (peek() != U']') {
      bool was_range = false;
      auto first = class_operand_or_range(depth, was_range);
      if (!first) return first;
      result = std::move(*first);
      if (at(U"&&") || at(U"--")) {
        const bool intersect = at(U"&&");
        if (was_range) return error("a range cannot be an operand of && or --");
        while (at(intersect ? U"&&" : U"--")) {
          pos_ += 2;
          if (intersect && peek() == U'&') return error("'&&&' is not allowed in a class");
          auto operand = class_operand(depth);
          if (!operand) return operand;
          if (intersect) result.retain_all(*operand);
          else result.remove_all(*operand);
        }
        // After an && or -- chain, only ']' may follow. For example, "[\w--\d a]" is an error.
        if (peek() != U']' && !eof()) return error("mixing && or -- with other class members needs nested brackets");
      } else {
        while (!eof() && peek() != U']') {
          if (at(U"&&") || at(U"--")) return error("mixing && or -- with other class members needs nested brackets");
          auto item = class_operand_or_range(depth, was_range);
          if (!item) return item;
          result.add_all(*item);
        }
      }
    }
    if (!eat(U']')) return error("a character class is not closed with ']'");
    if (negate) result.complement();
    return result;
  }

  // True for a nested class, a class escape, or \q.
  bool at_class_operand() const {
    if (peek() == U'[') return true;
    return peek() == U'\\' && contains(U"dDsSwWpPq", peek(1));
  }

  Result<CodePointSet> class_operand_or_range(int depth, bool& was_range) {
    was_range = false;
    if (at_class_operand()) return class_operand(depth);
    auto low = class_set_character();
    if (!low) return std::unexpected(low.error());
    CodePointSet set;
    // A '-' followed by another '-' begins a difference, not a range. So "a-z" is a range, but
    // "a--b" is not.
    if (peek() == U'-' && peek(1) != U'-') {
      ++pos_;
      // For example, "[a-\d]" is rejected.
      if (at_class_operand()) return error("a class range must end in a single character");
      auto high = class_set_character();
      if (!high) return std::unexpected(high.error());
      if (*high < *low) return error("a class range is out of order");
      set.add_range(*low, *high);
      was_range = true;
    } else {
      set.add(*low);
    }
    return fold(std::move(set));
  }

  Result<CodePointSet> class_operand(int depth) {
    if (eat(U'[')) return class_body(depth + 1);
    if (peek() == U'\\' && peek(1) == U'q') {
      pos_ += 2;
      return class_strings();
    }
    if (peek() == U'\\') {
      ++pos_;
      // When the backslash does not start a class escape, it is put back so class_set_character
      // can read it as a character escape.
      if (auto set = class_escape(); set) return std::move(*set);
      --pos_;
    }
    auto cp = class_set_character();
    if (!cp) return std::unexpected(cp.error());
    CodePointSet set;
    set.add(*cp);
    return fold(std::move(set));
  }

  // \q{a|b|c}: RE2 classes hold single code points only.
  Result<CodePointSet> class_strings() {
    if (!eat(U'{')) return error("\\q must be followed by '{'");
    CodePointSet set;
    for (;;) {
      std::size_t length = 0;
      while (!eof() && peek() != U'|' && peek() != U'}') {
        auto cp = class_set_character();
        if (!cp) return std::unexpected(cp.error());
        set.add(*cp);
        ++length;
      }
      if (length != 1) return error("\\q{...} strings other than single characters are not supported");
      if (eat(U'}')) break;
      if (!eat(U'|')) return error("\\q{...} is not closed");
    }
    return fold(std::move(set));
  }

  Result<char32_t> class_set_character() {
    if (eof()) return error("a character class is not closed with ']'");
    const char32_t c = peek();
    if (c == U'\\') {
      ++pos_;
      if (eof()) return error("the regular expression ends with a backslash");
      const char32_t e = peek();
      // Inside a class, \b means backspace, U+0008.
      if (e == U'b') {
        ++pos_;
        return U'\b';
      }
      if (contains(CLASS_RESERVED_PUNCTUATORS, e)) {
        ++pos_;
        return e;
      }
      return character_escape();
    }
    if (contains(CLASS_SYNTAX_CHARACTERS, c)) {
      return error("'" + utf8::encode(std::u32string(1, c)) + "' must be escaped inside a character class");
    }
    // For example, "!!" is an error, but a single '!' is allowed.
    if (contains(CLASS_RESERVED_DOUBLES, c) && peek(1) == c) {
      return error("'" + utf8::encode(std::u32string(2, c)) + "' is reserved inside a character class");
    }
    ++pos_;
    return c;
  }

  // The whole expression as code points. pos_ indexes into it, and result_ collects the RE2 text
  // and the flags for each group.
  std::u32string src_;
  bool ignore_case_;
  std::size_t pos_ = 0;
  Re2Translation result_;
};

}  // namespace

Result<Re2Translation> translate_to_re2(std::string_view js_regexp, bool ignore_case) {
  auto source = utf8::decode(js_regexp);
  // A source that is not valid UTF-8 is rejected before any parsing.
  if (!source) return fail("the regular expression is not valid UTF-8", "url-pattern");
  return Translator(std::move(*source), ignore_case).run();
}

}  // namespace platform::urlpattern
