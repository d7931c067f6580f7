#include "platform/core/utf8.hpp"
#include "src/claude/child_output.hpp"

#include <algorithm>
#include <string_view>

#include "src/claude/text.hpp"

namespace vellumora::claude {

std::string readable_output(const std::vector<std::uint8_t>& bytes, std::size_t max_chars) {
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  auto text = platform::utf8::decode_lenient(raw);
  auto trimmed = trim_white_space(text);
  return platform::utf8::encode(trimmed.substr(0, std::min(max_chars, trimmed.size())));
}

std::optional<platform::Json> parse_json_output(const std::vector<std::uint8_t>& bytes) {
  // The parser would skip a byte-order mark, which is not JSON white space.
  static constexpr std::uint8_t kBom[] = {0xEF, 0xBB, 0xBF};
  if (bytes.size() >= 3 && std::equal(kBom, kBom + 3, bytes.begin())) return std::nullopt;
  auto value = platform::Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace vellumora::claude
