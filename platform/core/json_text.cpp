#include "platform/core/json_text.hpp"

namespace platform {

std::optional<Json> parse_json_text(std::string_view text) {
  // The parser takes a NUL byte for the end of its input and skips a leading byte-order mark;
  // neither is JSON. A NUL cannot stand unescaped inside a string either, so none may appear.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  auto value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace platform
