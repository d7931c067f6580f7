// What a request at the framework's own origin gets, and what counts as that origin.
#include <gtest/gtest.h>

#include "config/application_configuration.hpp"
#include "platform/assets/local_origin.hpp"
#include "platform/url/url.hpp"

namespace {

// Only the exact host localhost, with the app scheme and no port or user info, is served. An empty
// path and "/" both give index.html, a query and fragment are ignored, and an unknown path gives
// nothing.
TEST(LocalOrigin, ServesOnlyItsOwnHostAndKnownAssets) {
  platform::EmbeddedAssetMap assets(vellumora::config::embedded_asset_table());
  struct Case {
    const char* uri;
    bool served;
  } cases[] = {
      {"vellumora-app://localhost/", true},
      {"vellumora-app://localhost", true},
      {"vellumora-app://localhost/index.html", true},
      {"vellumora-app://localhost/index.html?x=1#y", true},
      {"vellumora-app://localhost/missing.js", false},
      {"vellumora-app://localhost.evil/index.html", false},
      {"vellumora-app://evil/index.html", false},
      {"vellumora-app://localhost:8080/index.html", false},
      {"vellumora-app://user@localhost/index.html", false},
      {"https://localhost/index.html", false},
      {"not a url", false},
  };
  for (const auto& c : cases) {
    auto asset = platform::local_asset(assets, c.uri);
    EXPECT_EQ(asset.has_value(), c.served) << c.uri;
    // Every served case must yield exactly the bytes of /index.html, including the root and empty
    // paths.
    if (asset) {
      EXPECT_EQ(asset->mime_type, "text/html") << c.uri;
      EXPECT_EQ(asset->bytes, *assets.get("/index.html")) << c.uri;
    }
  }
}

TEST(LocalOrigin, AddressesAndPages) {
  EXPECT_EQ(platform::local_url("index.html"), "vellumora-app://localhost/index.html");
  EXPECT_EQ(platform::local_url("/index.html"), "vellumora-app://localhost/index.html");
  EXPECT_TRUE(platform::is_local_page(*platform::url::parse("vellumora-app://localhost/index.html")));
  // A port alone is enough to make the address not a local page, even at the root path.
  EXPECT_FALSE(platform::is_local_page(*platform::url::parse("vellumora-app://localhost:1/")));
  EXPECT_FALSE(platform::is_local_page(*platform::url::parse("http://localhost/")));
}

}  // namespace
