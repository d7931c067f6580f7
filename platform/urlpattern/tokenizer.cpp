/*
 * Turns a pattern held as code points into a flat list of tokens that ends with an end token. A
 * private Tokenizer walks the input: index_ marks where the current token starts and next_ the
 * code point after cp_. Each add records a token at index_ and then moves index_ forward. Single
 * special characters become one-code-point tokens, while ':' and '(' hand off to name() and
 * regexp(), which scan ahead. Under the strict policy an error fails the whole run; under the
 * lenient one it becomes an invalid_char token and tokenizing goes on.
 */
#include "platform/urlpattern/tokenizer.hpp"

#include <unicode/uchar.h>

#include "platform/core/utf8.hpp"
#include "platform/urlpattern/utf8.hpp"

namespace platform::urlpattern {

bool is_valid_name_code_point(char32_t cp, bool first) {
  if (cp == U'$' || cp == U'_') return true;
  const auto c = static_cast<UChar32>(cp);
  if (first) return u_hasBinaryProperty(c, UCHAR_ID_START) != 0;
  if (cp == 0x200C || cp == 0x200D) return true;
  return u_hasBinaryProperty(c, UCHAR_ID_CONTINUE) != 0;
}

namespace {

bool is_ascii(char32_t cp) { return cp < 0x80; }

class Tokenizer {
 public:
  Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

  Result<std::vector<Token>> run() {
    while (index_ < input_.size()) {
      seek_and_get_next(index_);
      if (cp_ == U'*') {
        add_default(TokenType::asterisk);
        continue;
      }
      if (cp_ == U'+' || cp_ == U'?') {
        add_default(TokenType::other_modifier);
        continue;
      }
      if (cp_ == U'\\') {
        // The loop only runs on non-empty input, so size() - 1 cannot wrap. Under the lenient
        // policy a trailing backslash becomes an invalid_char token holding just the backslash.
        if (index_ == input_.size() - 1) {
          if (!error(next_, index_, "a pattern may not end with a backslash")) return fail_now();
          continue;
        }
        const std::size_t escaped_index = next_;
        get_next();
        // The token is indexed at the backslash, but its value is only the escaped code point: for
        // "\a" at offset 0 the token has index 0 and value "a", and tokenizing resumes at 2.
        add_with_length(TokenType::escaped_char, next_, escaped_index);
        continue;
      }
      if (cp_ == U'{') {
        add_default(TokenType::open);
        continue;
      }
      if (cp_ == U'}') {
        add_default(TokenType::close);
        continue;
      }
      if (cp_ == U':') {
        if (!name()) return fail_now();
        continue;
      }
      if (cp_ == U'(') {
        if (!regexp()) return fail_now();
        continue;
      }
      add_default(TokenType::character);
    }
    add_with_length(TokenType::end, index_, index_);
    return std::move(tokens_);
  }

 private:
  void get_next() { cp_ = input_[next_++]; }
  void seek_and_get_next(std::size_t at) {
    next_ = at;
    get_next();
  }

  // value_position and length choose the value separately from index_, so a token can start at a
  // prefix such as ':' or '(' while its value leaves that prefix out.
  void add(TokenType type, std::size_t next_position, std::size_t value_position, std::size_t length) {
    tokens_.push_back(Token{type, index_, utf8::encode(input_.substr(value_position, length))});
    index_ = next_position;
  }
  void add_with_length(TokenType type, std::size_t next_position, std::size_t value_position) {
    add(type, next_position, value_position, next_position - value_position);
  }
  void add_default(TokenType type) { add_with_length(type, next_, index_); }

  // False when the strict policy turns the error into a failure.
  bool error(std::size_t next_position, std::size_t value_position, const char* why) {
    if (policy_ == TokenizePolicy::strict) {
      message_ = std::string(why) + " (at code point " + std::to_string(value_position) + ")";
      return false;
    }
    add_with_length(TokenType::invalid_char, next_position, value_position);
    return true;
  }
  Result<std::vector<Token>> fail_now() { return fail(message_, "url-pattern"); }

  bool name() {
    std::size_t position = next_;
    const std::size_t start = position;
    while (position < input_.size()) {
      seek_and_get_next(position);
      if (!is_valid_name_code_point(cp_, position == start)) break;
      position = next_;
    }
    // No name code point followed the colon. Under the lenient policy the colon alone becomes an
    // invalid_char token, and scanning resumes just after it.
    if (position <= start) return error(start, index_, "a ':' must be followed by a group name");
    add_with_length(TokenType::name, position, start);
    return true;
  }

  bool regexp() {
    int depth = 1;
    std::size_t position = next_;
    const std::size_t start = position;
    const char* problem = nullptr;
    while (position < input_.size()) {
      seek_and_get_next(position);
      if (!is_ascii(cp_)) {
        problem = "a regexp group may hold only ASCII characters";
        break;
      }
      if (position == start && cp_ == U'?') {
        problem = "a regexp group may not start with '?'";
        break;
      }
      if (cp_ == U'\\') {
        if (position == input_.size() - 1) {
          problem = "a regexp group may not end with a backslash";
          break;
        }
        get_next();
        if (!is_ascii(cp_)) {
          problem = "a regexp group may hold only ASCII characters";
          break;
        }
        // An escape consumes two code points, so an escaped ')' or '(' never changes depth.
        position = next_;
        continue;
      }
      if (cp_ == U')') {
        if (--depth == 0) {
          position = next_;
          break;
        }
      } else if (cp_ == U'(') {
        ++depth;
        if (position == input_.size() - 1) {
          problem = "a regexp group is not closed";
          break;
        }
        // Peeks at the code point after a nested '(' and then rewinds next_, so on the next pass
        // that '?' is read again and checked like any other character.
        const std::size_t temporary = next_;
        get_next();
        if (cp_ != U'?') {
          problem = "a regexp group may not hold capturing groups; use (?:...)";
          break;
        }
        next_ = temporary;
      }
      position = next_;
    }
    // Errors are reported at start, so under the lenient policy the invalid_char token holds just
    // the '(' and tokenizing resumes inside the group.
    if (problem != nullptr) return error(start, index_, problem);
    if (depth != 0) return error(start, index_, "a regexp group is not closed");
    // position is just past the closing ')', which the length leaves out: for "(a+)" at offset 0,
    // start is 1 and position is 4, so a length of 2 gives the value "a+".
    const std::size_t length = position - start - 1;
    if (length == 0) return error(start, index_, "a regexp group may not be empty");
    add(TokenType::regexp, position, start, length);
    return true;
  }

  std::u32string_view input_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  std::size_t index_ = 0;
  std::size_t next_ = 0;
  char32_t cp_ = 0;
  std::string message_;
};

}  // namespace

Result<std::vector<Token>> tokenize(std::u32string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).run();
}

}  // namespace platform::urlpattern
