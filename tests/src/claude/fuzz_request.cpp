// Fuzzes the decoding and validation of a generation request as the page can send it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/json.hpp"
#include "src/claude/request.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::Json value = platform::Json::parse(text, nullptr, false);
  if (value.is_discarded()) return 0;
  auto decoded = vellumora::claude::decode_claude_generate_request(value);
  if (decoded) (void)vellumora::claude::validate_claude_generate_request(*decoded);
  return 0;
}
