// libFuzzer target: the manifest reader never crashes, and what it accepts it reads back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/updater/manifest.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto manifest = platform::updater::read_manifest(text)) {
    if (manifest->raw_json != text) std::abort();
    for (const auto& [key, link] : manifest->platforms)
      if (!link.url.starts_with("https://") && !link.url.starts_with("http://127.0.0.1")) std::abort();
  }
  (void)platform::updater::check_manifest(text, "0.1.7");
  return 0;
}
