#include "platform/ipc/page_json.hpp"

#include "platform/core/json_text.hpp"

namespace platform {
namespace {

// The deepest nesting of arrays and objects, stopping as soon as it passes `limit`; brackets
// inside strings do not count.
bool nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace

Result<Json> read_page_json(std::string_view text, std::size_t max_depth) {
  if (!nesting_within(text, max_depth)) return fail("page message nested too deeply", "ipc");
  auto value = parse_json_text(text);
  if (!value) return fail("malformed page message arguments", "ipc");
  return std::move(*value);
}

}  // namespace platform
