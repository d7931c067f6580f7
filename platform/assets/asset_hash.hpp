#pragma once
// The perfect hash of the embedded-asset table, shared by the build-time generator and the
// run-time lookup so the two can never disagree.
#include <cstdint>
#include <string_view>

namespace platform::assets {

// FNV-1a over the key, started from the seed.
constexpr std::uint64_t hash_key(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// splitmix64 finaliser: spreads a bucket's displacement over the slots.
constexpr std::uint64_t mix(std::uint64_t h, std::uint32_t displacement) {
  std::uint64_t z = h + 0x9e3779b97f4a7c15ULL * (static_cast<std::uint64_t>(displacement) + 1);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The key's bucket picks a displacement; the displaced hash picks the one candidate slot.
constexpr std::size_t slot_of(std::string_view key, std::uint64_t seed,
                              const std::uint32_t* displacements, std::size_t buckets,
                              std::size_t slots) {
  std::uint64_t h = hash_key(key, seed);
  return static_cast<std::size_t>(mix(h, displacements[h % buckets]) % slots);
}

}  // namespace platform::assets
