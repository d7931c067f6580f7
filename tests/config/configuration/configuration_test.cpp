/*
 * Checks the built application configuration against the values the shell relies on: identity and
 * package, plugin settings, security and bundle settings, the single window, the embedded start
 * page and icon, the page scripts and the scope caches. The configuration is built once and shared
 * by the tests through configuration(). A few tests build a second configuration, or call the
 * platform's version parser and Brotli decoder directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/application_configuration.hpp"
#include "config/build_settings.hpp"
#include "config/identity.hpp"
#include "config/window_icon.hpp"
#include "platform/assets/embedded_assets.hpp"

namespace {

using vellumora::config::build_application_configuration;
using vellumora::config::embedded_asset_table;

const platform::ApplicationConfiguration& configuration() {
  // Built on the first call and reused after it, so every test reads the same object.
  static const auto config = build_application_configuration(embedded_asset_table());
  return config;
}

TEST(Configuration, IdentityAndPackage) {
  const auto& c = configuration();
  EXPECT_EQ(c.settings.product_name, "Vellumora");
  EXPECT_EQ(c.settings.version, "0.1.7");
  EXPECT_EQ(c.settings.identifier, "app.vellumora.wharvel");
  EXPECT_EQ(c.package.version, (platform::SemanticVersion{0, 1, 7, "", ""}));
  EXPECT_EQ(c.package.version.to_string(), "0.1.7");
  EXPECT_EQ(c.package.description.size(), 58u);
  EXPECT_EQ(c.package.package_name, "vellumora-wharvel");
  EXPECT_FALSE(c.app_icon);
  EXPECT_FALSE(c.tray_icon);
}

TEST(Configuration, PluginSettingsHoldExactlyDeepLinkAndUpdater) {
  const auto& plugins = configuration().settings.plugins;
  // Exactly two plugin entries, the deep-link and updater settings, with none for fs or shell.
  ASSERT_EQ(plugins.size(), 2u);
  EXPECT_FALSE(plugins.contains("fs"));
  EXPECT_FALSE(plugins.contains("shell"));
  const auto& schemes = plugins.at("deep-link").at("desktop").at("schemes");
  ASSERT_EQ(schemes, platform::Json::array({"vellumora"}));
  // The shell's own prefix is built from the same scheme.
  EXPECT_EQ(std::string(vellumora::config::DEEP_LINK_SCHEME) + "://", "vellumora://");

  const auto& updater = plugins.at("updater");
  // The updater section holds only its endpoint list and its public key, and the list has one
  // address built from UPDATE_HOST.
  ASSERT_EQ(updater.size(), 2u);
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  EXPECT_EQ(updater.at("endpoints")[0],
            "https://" + std::string(vellumora::config::UPDATE_HOST) + "/downloads/latest.json");
  std::string key = updater.at("pubkey");
  EXPECT_EQ(key, vellumora::config::UPDATE_PUBKEY);
  EXPECT_EQ(key.size(), 152u);
}

TEST(Configuration, SettingsGroups) {
  const auto& s = configuration().settings;
  EXPECT_TRUE(s.app.macos_private_api);
  EXPECT_TRUE(s.app.with_global_page_api);
  EXPECT_FALSE(s.app.security.freeze_prototype);
  EXPECT_FALSE(s.app.security.asset_protocol_enabled);
  EXPECT_TRUE(s.app.security.asset_protocol_scope.empty());
  EXPECT_FALSE(s.app.security.content_security_policy);
  EXPECT_EQ(s.app.security.capabilities, std::vector<std::string>{"default"});
  EXPECT_EQ(s.app.security.pattern, platform::MessagePattern::direct);
  EXPECT_EQ(s.build.frontend_folder, "shell/");
  EXPECT_EQ(s.bundle.icons.size(), 5u);
  EXPECT_EQ(s.bundle.macos_minimum_system_version, "10.13");
  EXPECT_EQ(s.bundle.linux_release, "1");
}

TEST(Configuration, OneWindowLabelledMain) {
  const auto& windows = configuration().settings.app.windows;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].label, vellumora::config::MAIN_WINDOW_LABEL);
  EXPECT_EQ(windows[0].label, "main");
}

TEST(Configuration, StartPageIsTheOnlyAsset) {
  const auto& assets = configuration().assets;
  // The asset table holds one key, so this page is the only embedded file.
  ASSERT_EQ(assets.keys(), std::vector<std::string_view>{"/index.html"});
  auto page = assets.get("/index.html");
  ASSERT_TRUE(page);
  std::string text(page->begin(), page->end());
  EXPECT_TRUE(text.starts_with("<!doctype html>"));
  EXPECT_TRUE(text.ends_with("</html>\n"));
  EXPECT_NE(text.find("<title>Vellumora</title>"), std::string::npos);
  EXPECT_NE(text.find("Opening studio\xE2\x80\xA6"), std::string::npos);
  EXPECT_NE(text.find(std::string(vellumora::config::PRODUCTION_ORIGIN) + "/films"), std::string::npos);
  // Each lookup decompresses afresh and yields the same bytes.
  EXPECT_EQ(assets.get("/index.html"), page);
  EXPECT_TRUE(assets.csp_hashes().empty());
  EXPECT_TRUE(assets.csp_hashes_for("/index.html").empty());
}

TEST(Configuration, AssetLookupTakesTheExactKeyOnly) {
  const auto& assets = configuration().assets;
  // Each near miss must fail: other case, no leading slash, a shorter extension, a trailing slash,
  // the empty key and the root.
  for (std::string_view key : {"/Index.html", "index.html", "/index.htm", "/index.html/", "", "/"})
    EXPECT_FALSE(assets.get(key)) << key;
}

TEST(Configuration, DefaultWindowIcon) {
  const auto& icon = configuration().default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  // 32 × 32 pixels at four bytes each give 4096 bytes; byte 3 is the alpha of the top-left pixel.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  EXPECT_EQ(icon.rgba[3], 0) << "corners are transparent";
  // Pixel (16, 16) starts at (16 × 32 + 16) × 4 = 2112, so its alpha is byte 2115, which must be
  // opaque.
  std::size_t centre = (16 * 32 + 16) * 4;
  EXPECT_EQ(icon.rgba[centre + 3], 255);
  // Referenced in place: every configuration shares the same pixels.
  auto other = build_application_configuration(embedded_asset_table());
  EXPECT_EQ(other.default_window_icon.rgba.data(), icon.rgba.data());
  EXPECT_EQ(icon.rgba.data(), vellumora::config::DEFAULT_WINDOW_ICON.rgba.data());
}

TEST(Configuration, PageScriptsInOrder) {
  const auto& scripts = configuration().page_scripts;
  EXPECT_EQ(scripts, vellumora::config::PAGE_API_SCRIPTS);
  // Script 0 carries the global name. Each later script i names namespace i - 1 as a quoted
  // string, e.g. script 1 "deepLink" and script 7 "updater".
  EXPECT_NE(scripts[0].find("__VELLUMORA__"), std::string_view::npos);
  const char* namespaces[] = {"deepLink", "dialog", "fs", "notification", "process", "shell", "updater"};
  for (std::size_t i = 1; i < scripts.size(); ++i)
    EXPECT_NE(scripts[i].find(std::string("\"") + namespaces[i - 1] + "\""), std::string_view::npos) << i;
}

TEST(Configuration, ScopeCacheHasOneStorePerCommandScope) {
  const auto& access = configuration().access;
  // One cache store per command scope id, each with nothing resolved yet, plus a global scope
  // cache.
  ASSERT_EQ(access.command_scope_cache.size(), access.table.command_scopes.size());
  for (const auto& [id, store] : access.command_scope_cache) {
    EXPECT_TRUE(access.table.command_scopes.contains(id));
    EXPECT_TRUE(store->resolved.empty());
  }
  EXPECT_TRUE(access.global_scope_cache);
}

TEST(SemanticVersion, ParsesAndRefuses) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"0.1.7", true},      {"1.2.3-rc.1+build.5", true}, {"10.20.30", true},
               {"01.2.3", false},    {"1.2", false},               {"1.2.3.4", false},
               {"1.2.x", false},     {"", false},                  {"1.2.3-", false},
               {"1.2.3-01", false},  {"1.2.3+", false},            {"99999999999999999999.0.0", false}};
  // Refused: a leading zero in a core part, two or four parts, a non-digit, empty text, an empty
  // or leading-zero numeric pre-release, empty build metadata, and a twenty-digit major part.
  for (const auto& c : cases) EXPECT_EQ(platform::parse_semantic_version(c.text).has_value(), c.ok) << c.text;
  auto v = platform::parse_semantic_version("1.2.3-rc.1+build.5");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->pre_release, "rc.1");
  EXPECT_EQ(v->build_metadata, "build.5");
  // Pre-release and build metadata come back without their "-" and "+", and to_string puts them
  // back.
  EXPECT_EQ(v->to_string(), "1.2.3-rc.1+build.5");
}

TEST(Brotli, CorruptAndTruncatedStreamsAreErrors) {
  const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
  // Four 0xff bytes must fail to decode.
  EXPECT_FALSE(platform::brotli_decompress(garbage));
  auto table = embedded_asset_table();
  auto stream = table.entries[0].brotli;
  // The first half of the first embedded entry's stream must fail, while the whole stream decodes.
  EXPECT_FALSE(platform::brotli_decompress(stream.first(stream.size() / 2)));
  EXPECT_TRUE(platform::brotli_decompress(stream));
}

}  // namespace
