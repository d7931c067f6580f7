/*
 * Serves embedded assets by name from a table of Brotli-compressed entries laid out by a perfect
 * hash. get hashes the key to its single candidate slot, checks the stored key and then
 * decompresses. brotli_decompress streams the whole input through a fixed buffer.
 */
#include "platform/assets/embedded_assets.hpp"

#include <brotli/decode.h>

#include <memory>

#include "platform/assets/asset_hash.hpp"

namespace platform {

std::optional<std::vector<std::uint8_t>> EmbeddedAssetMap::get(std::string_view key) const {
  // An empty table would make slot_of take a modulo by zero, so it is answered as not found first.
  if (table_.entries.empty() || table_.displacements.empty()) return std::nullopt;
  std::size_t slot = assets::slot_of(key, table_.seed, table_.displacements.data(),
                                     table_.displacements.size(), table_.entries.size());
  const EmbeddedAsset& candidate = table_.entries[slot];
  // The perfect hash sends any text to some slot, known or not, so this comparison is what rejects
  // unknown keys.
  if (candidate.key != key) return std::nullopt;
  auto bytes = brotli_decompress(candidate.brotli);
  // Decode errors are dropped here, so a corrupt entry looks the same as a missing one.
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

std::vector<std::string_view> EmbeddedAssetMap::keys() const {
  std::vector<std::string_view> keys;
  for (const auto& entry : table_.entries) keys.push_back(entry.key);
  return keys;
}

Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return fail("out of memory for the Brotli decoder", "brotli");
  std::vector<std::uint8_t> out;
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::uint8_t buffer[16384];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                &available_out, &next_out, nullptr);
    // Each round appends only the bytes written this time, from buffer up to next_out;
    // NEEDS_MORE_OUTPUT means the 16 KiB buffer filled up.
    out.insert(out.end(), buffer, next_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // All input was supplied at the start, so a request for more means the stream ended early.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT)
      return fail("truncated Brotli stream", "brotli");
    return fail(std::string("corrupt Brotli stream: ") +
                    BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())),
                "brotli");
  }
}

}  // namespace platform
