/*
 * Builds a bounded, trimmed excerpt of a child's output piece by piece, and parses a whole output
 * as JSON. take joins any character cut off at the end of the last piece, decodes the whole
 * characters leniently and feeds each to see, which applies the leading trim and the cap. finish
 * decodes whatever is left and applies the trailing trim.
 */
#include "platform/core/utf8.hpp"
#include "src/claude/child_output.hpp"

#include <string_view>

#include "platform/core/json_text.hpp"
#include "src/claude/text.hpp"

namespace vellumora::claude {

void OutputExcerpt::see(char32_t c) {
  if (kept_.empty() && is_white_space(c)) return;  // the leading trim
  // White space inside the cap is kept for now, and finish trims it only when nothing else
  // follows. With a cap of 3, "ab cd" keeps "ab " untrimmed.
  if (kept_.size() < max_chars_) {
    kept_.push_back(c);
  } else if (!is_white_space(c)) {
    more_ = true;  // the trailing trim cannot reach what is kept; nothing later matters
  }
}

void OutputExcerpt::take(std::span<const std::uint8_t> piece) {
  if (more_) return;
  std::string_view bytes(reinterpret_cast<const char*>(piece.data()), piece.size());
  std::string joined;
  if (!unsettled_.empty()) {
    joined = std::move(unsettled_) + std::string(bytes);
    bytes = joined;
  }
  const std::string_view settled = bytes.substr(0, platform::utf8::settled_length(bytes));
  std::size_t at = 0;
  while (at < settled.size() && !more_) see(platform::utf8::next_lenient(settled, at));
  unsettled_ = more_ ? std::string() : std::string(bytes.substr(settled.size()));
}

std::string OutputExcerpt::finish() && {
  const std::string rest = std::move(unsettled_);
  std::size_t at = 0;
  while (at < rest.size() && !more_) see(platform::utf8::next_lenient(rest, at));
  if (!more_) return platform::utf8::encode(trim_white_space(kept_));
  return platform::utf8::encode(kept_);
}

std::string readable_output(const std::vector<std::uint8_t>& bytes, std::size_t max_chars) {
  OutputExcerpt excerpt(max_chars);
  excerpt.take(bytes);
  return std::move(excerpt).finish();
}

std::optional<platform::Json> parse_json_output(const std::vector<std::uint8_t>& bytes) {
  return platform::parse_json_text(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vellumora::claude
