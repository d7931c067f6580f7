// libFuzzer target: the first half of the input is a constructor string, the second half a URL
// to match against it. Nothing may crash, hang or leak; errors are fine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/urlpattern/url_pattern.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string_view pattern_text = input.substr(0, size / 2);
  const std::string_view url_text = input.substr(size / 2);
  using platform::urlpattern::UrlPattern;
  for (bool ignore_case : {false, true}) {
    auto pattern = UrlPattern::compile(pattern_text, std::nullopt, {.ignore_case = ignore_case});
    if (!pattern) pattern = UrlPattern::compile(pattern_text, "https://vellumora.example/", {.ignore_case = ignore_case});
    if (!pattern) continue;
    const bool tested = pattern->test(url_text);
    const auto result = pattern->exec(url_text);
    if (tested != result.has_value()) __builtin_trap();
  }
  return 0;
}
