#pragma once
// Page assets built into the program, stored Brotli-compressed and found by a perfect hash.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform {

struct EmbeddedAsset {
  std::string_view key;                  // path from the asset folder's root, with a leading "/"
  std::span<const std::uint8_t> brotli;  // compressed bytes, referenced in place
};

// What the build generates: entries in slot order, the hash seed and the displacements.
struct EmbeddedAssetTable {
  std::span<const EmbeddedAsset> entries;
  std::uint64_t seed = 0;
  std::span<const std::uint32_t> displacements;
  std::span<const std::string_view> csp_hashes;  // content-security hashes of all pages
};

class EmbeddedAssetMap {
 public:
  EmbeddedAssetMap() = default;
  explicit EmbeddedAssetMap(EmbeddedAssetTable table) : table_(table) {}

  // Exact key only; decompresses afresh on every call (nothing is cached).
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  std::vector<std::string_view> keys() const;
  std::span<const std::string_view> csp_hashes() const { return table_.csp_hashes; }
  // Hashes by page: none are kept, so every page has none.
  std::span<const std::string_view> csp_hashes_for(std::string_view) const { return {}; }

 private:
  EmbeddedAssetTable table_;
};

// Brotli stream → bytes.
Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream);

}  // namespace platform
