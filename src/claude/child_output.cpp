#include "platform/core/utf8.hpp"
#include "src/claude/child_output.hpp"

#include <string_view>

#include "platform/core/json_text.hpp"
#include "src/claude/text.hpp"

namespace vellumora::claude {

std::string readable_output(const std::vector<std::uint8_t>& bytes, std::size_t max_chars) {
  // Only the characters kept are decoded: error output can be very large.
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t at = 0;
  char32_t c = 0;
  bool pending = false;  // `c` is read but not yet kept
  while (at < raw.size()) {
    c = platform::utf8::next_lenient(raw, at);
    if (!is_white_space(c)) {
      pending = true;
      break;
    }
  }
  std::u32string kept;
  while (pending && kept.size() < max_chars) {
    kept.push_back(c);
    pending = at < raw.size();
    if (pending) c = platform::utf8::next_lenient(raw, at);
  }
  // White space at the end of what is kept is trimmed only when nothing but white space
  // follows it in the whole output.
  bool more = pending && !is_white_space(c);
  while (!more && at < raw.size()) more = !is_white_space(platform::utf8::next_lenient(raw, at));
  if (!more) kept = std::u32string(trim_white_space(kept));
  return platform::utf8::encode(kept);
}

std::optional<platform::Json> parse_json_output(const std::vector<std::uint8_t>& bytes) {
  return platform::parse_json_text(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vellumora::claude
