/*
 * Serves requests at the framework's local origin. An address counts as local only with the local
 * scheme and host, no port and no credentials. Its path is looked up as an exact key in the
 * embedded assets, and the MIME type is chosen from the path's extension.
 */
#include "platform/assets/local_origin.hpp"

#include "platform/url/url.hpp"

namespace platform {
namespace {

// The checks are case-sensitive, so "/A.HTML" is served as application/octet-stream, as is any
// path with no known extension.
std::string_view mime_of(std::string_view path) {
  auto ends = [&](std::string_view ext) { return path.ends_with(ext); };
  if (ends(".html") || ends(".htm")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

}  // namespace

bool is_local_page(const url::Url& page) {
  return page.scheme == LOCAL_SCHEME && page.hostname() == LOCAL_HOST && !page.port_ && !page.includes_credentials();
}

std::string local_url(std::string_view path) {
  std::string url = std::string(LOCAL_SCHEME) + "://" + std::string(LOCAL_HOST);
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

std::optional<LocalAsset> local_asset(const EmbeddedAssetMap& assets, std::string_view uri) {
  auto page = url::parse(uri);
  // An address that fails to parse is answered like a missing asset: with none.
  if (!page || !is_local_page(*page)) return std::nullopt;
  std::string key = page->pathname();
  // Only the root maps to the index; a path such as "/docs/" is looked up as it stands.
  if (key.empty() || key == "/") key = "/index.html";
  auto bytes = assets.get(key);
  if (!bytes) return std::nullopt;
  return LocalAsset{std::move(*bytes), mime_of(key)};
}

}  // namespace platform
