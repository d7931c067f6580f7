#pragma once
// The framework's own origin, where it serves the embedded assets, and what a request there gets.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/embedded_assets.hpp"

namespace platform::url {
struct Url;
}

namespace platform {

inline constexpr std::string_view LOCAL_SCHEME = "vellumora-app";
inline constexpr std::string_view LOCAL_HOST = "localhost";

// A page the framework serves itself: its scheme and host, no port, no credentials.
bool is_local_page(const url::Url& page);

// The address of `path` at the local origin ("/" added in front where it is missing).
std::string local_url(std::string_view path);

struct LocalAsset {
  std::vector<std::uint8_t> bytes;
  std::string_view mime_type;
};

// What a request for `uri` gets: the asset at its path ("/" serves "/index.html"), or none for a
// missing asset and for any address that is not the local origin's.
std::optional<LocalAsset> local_asset(const EmbeddedAssetMap& assets, std::string_view uri);

}  // namespace platform
