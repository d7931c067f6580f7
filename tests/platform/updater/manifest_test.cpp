// Versions, dates and the manifest reader; `check_manifest` decides what the updater offers.
#include <gtest/gtest.h>

#include "platform/updater/address.hpp"
#include "platform/updater/manifest.hpp"
#include "platform/updater/timestamp.hpp"
#include "platform/updater/version.hpp"

namespace platform::updater {
namespace {

TEST(Version, ReadsSemanticVersionsWithAnOptionalV) {
  // Each pair is input and printed form: a leading v is dropped and build metadata is kept.
  // 18446744073709551615 is the largest 64-bit unsigned value.
  for (auto [text, shown] : std::initializer_list<std::pair<const char*, const char*>>{
           {"0.1.7", "0.1.7"}, {"v1.2.3", "1.2.3"}, {"1.0.0-rc.1+build.5", "1.0.0-rc.1+build.5"},
           {"10.20.30-alpha-x.0.x-y", "10.20.30-alpha-x.0.x-y"}, {"18446744073709551615.0.0", "18446744073709551615.0.0"}}) {
    auto v = parse_version(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(to_string(*v), shown);
  }
  // Refused: missing parts, leading zeros (also in a numeric pre-release part such as 01), empty
  // identifiers, an uppercase or doubled v, surrounding spaces, a value one past the 64-bit limit,
  // and non-ASCII characters.
  for (const char* bad : {"", "v", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "1.2.3-", "1.2.3-01",
                          "1.2.3-a..b", "1.2.3+", "1.2.3+a_b", "V1.2.3", "vv1.2.3", " 1.2.3", "1.2.3 ",
                          "18446744073709551616.0.0", "-1.2.3", "1.2.3-é"})
    EXPECT_FALSE(parse_version(bad)) << bad;
}

TEST(Version, OrdersByPrecedence) {
  // Each is lower than the next.
  const char* chain[] = {"1.0.0-alpha",  "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                         "1.0.0-beta.11", "1.0.0-rc.1",    "1.0.0",            "1.0.1",      "1.1.0",
                         "1.10.0",       "2.0.0"};
  // Every pair i < j is compared, not only neighbours, so the order is checked across the whole
  // chain.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i)
    for (std::size_t j = i + 1; j < std::size(chain); ++j)
      EXPECT_TRUE(compare(*parse_version(chain[i]), *parse_version(chain[j])) < 0) << chain[i] << " < " << chain[j];
  // The v prefix and build metadata do not count toward precedence.
  EXPECT_TRUE(compare(*parse_version("v1.0.0+a"), *parse_version("1.0.0+b")) == 0);
}

TEST(Timestamp, AcceptsRfc3339DateTimesOnly) {
  // Lowercase t and z, leap second 60, fractional seconds, and February 29 in 2024 and 2000, both
  // leap years.
  for (const char* good : {"2026-12-16T09:30:00Z", "2026-12-16t09:30:00z", "2024-02-29T23:59:60.123456+14:00",
                           "2000-02-29T00:00:00-00:30"})
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  // 2026 and 1900 are not leap years, April has 30 days, hour 24 and minute 60 are out of range,
  // and an offset must be written ±hh:mm.
  for (const char* bad : {"", "2026-12-16", "2026-12-16T09:30:00", "2026-12-16 09:30:00Z", "2026-13-01T00:00:00Z",
                          "2026-02-29T00:00:00Z", "1900-02-29T00:00:00Z", "2026-04-31T00:00:00Z",
                          "2026-12-16T24:00:00Z", "2026-12-16T09:60:00Z", "2026-12-16T09:30:61Z",
                          "2026-12-16T09:30:00.Z", "2026-12-16T09:30:00+1:00", "2026-12-16T09:30:00+01:60",
                          "2026-12-16T09:30:00Z ", "20a6-12-16T09:30:00Z", "2026-12-16T09:30:00+0100"})
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
}

// Builds a one-platform manifest for this build's platform_key() unless another key is given.
std::string manifest(const std::string& version, const std::string& platform = std::string(platform_key())) {
  return R"({"version":")" + version + R"(","notes":"Faster renders","pub_date":"2026-12-16T09:30:00Z",)"
         R"("platforms":{")" + platform + R"(":{"url":"https://updates.example/v.tar.gz","signature":"sig"}}})";
}

TEST(CheckManifest, OffersOnlyANewerVersionForThisPlatform) {
  // Each result is an expected holding an optional Update: success with an empty optional means
  // nothing to offer. 0.1.7+rebuild counts as equal, and 0.1.7-rc.1 ranks below 0.1.7.
  for (const char* same_or_older : {"0.1.7", "v0.1.7", "0.1.7+rebuild", "0.1.6", "0.1.7-rc.1", "0.0.99"}) {
    auto none = check_manifest(manifest(same_or_older), "0.1.7");
    ASSERT_TRUE(none) << none.error().message;
    EXPECT_FALSE(none->has_value()) << same_or_older;
  }
  // A newer version that is only for another platform is no update and no error.
  auto other_platform = check_manifest(manifest("0.2.0", "windows-x86_64"), "0.1.7");
  ASSERT_TRUE(other_platform);
  EXPECT_FALSE(other_platform->has_value());

  const std::string text = manifest("v0.1.8");
  auto update = check_manifest(text, "0.1.7");
  ASSERT_TRUE(update) << update.error().message;
  ASSERT_TRUE(update->has_value());
  const Update& u = **update;
  EXPECT_EQ(u.current_version, "0.1.7");
  // The offered version is shown without its v, while raw_json keeps the manifest text exactly as
  // received.
  EXPECT_EQ(u.version, "0.1.8");
  EXPECT_EQ(u.pub_date, "2026-12-16T09:30:00Z");
  EXPECT_EQ(u.notes, "Faster renders");
  EXPECT_EQ(u.raw_json, text);
  EXPECT_EQ(u.package.url, "https://updates.example/v.tar.gz");
  EXPECT_EQ(u.package.signature, "sig");
}

TEST(CheckManifest, OptionalMembersMayBeAbsentOrNull) {
  const std::string text = R"({"version":"1.0.0","notes":null,"platforms":{")" + std::string(platform_key()) +
                           R"(":{"url":"https://u.example/p","signature":"s"}}})";
  auto update = check_manifest(text, "0.1.7");
  ASSERT_TRUE(update && update->has_value());
  // A null notes and a missing pub_date both read as empty.
  EXPECT_FALSE((*update)->notes);
  EXPECT_FALSE((*update)->pub_date);
}

TEST(CheckManifest, NamesWhatIsWrongWithAMalformedManifest) {
  const std::string key = std::string(platform_key());
  const auto with_platforms = [&](const std::string& platforms) {
    return R"({"version":"1.0.0","platforms":)" + platforms + "}";
  };
  // Each case pairs a manifest with a substring of its error. The ftp case fails even though its
  // key is not this platform's, so every platform's URL is checked.
  const std::pair<std::string, std::string> cases[] = {
      {"", "is not valid JSON"},
      {"{\"version\":", "is not valid JSON"},
      {"[1]", "is not a JSON object"},
      {R"({"version":"1.0.0","size":1e999,"platforms":{}})", "number too large"},
      {R"({"platforms":{}})", "has no \"version\""},
      {R"({"version":1,"platforms":{}})", "\"version\" is not a text"},
      {R"({"version":"1.0","platforms":{}})", "\"version\" is not a semantic version: \"1.0\""},
      {R"({"version":"1.0.0","notes":3,"platforms":{}})", "\"notes\" is not a text"},
      {R"({"version":"1.0.0","pub_date":"yesterday","platforms":{}})", "\"pub_date\" is not an RFC 3339"},
      {R"({"version":"1.0.0"})", "has no \"platforms\""},
      {with_platforms("[]"), "\"platforms\" is not an object"},
      {with_platforms(R"({")" + key + R"(":"x"})"), "platform \"" + key + "\" is not an object"},
      {with_platforms(R"({")" + key + R"(":{"signature":"s"}})"), "has no \"url\""},
      {with_platforms(R"({")" + key + R"(":{"url":"https://u.example/p"}})"), "has no \"signature\""},
      {with_platforms(R"({")" + key + R"(":{"url":"https://u.example/p","signature":7}})"),
       "\"signature\" is not a text"},
      {with_platforms(R"({"linux-riscv64":{"url":"ftp://u.example/p","signature":"s"}})"), "is not https"},
      {with_platforms(R"({")" + key + R"(":{"url":"http://updates.example/p","signature":"s"}})"), "is not https"},
      {with_platforms(R"({")" + key + R"(":{"url":"not a url","signature":"s"}})"), "is not a valid URL"},
      // One JSON text and nothing after it; a member name once per object, at any depth.
      {manifest("1.0.0") + std::string("\0{}", 3), "is not valid JSON"},
      {manifest("1.0.0") + " {}", "is not valid JSON"},
      {R"({"version":"0.0.1","platforms":{},"version":"9.0.0"})", "holds the member \"version\" twice"},
      {with_platforms(R"({")" + key + R"(":{"url":"https://u.example/p","signature":"s","url":"https://evil.example/p"}})"),
       "holds the member \"url\" twice"},
      {with_platforms(R"({")" + key + R"(":{"url":"https://u.example/a","signature":"s"},")" + key +
                      R"(":{"url":"https://u.example/b","signature":"s"}})"),
       "holds the member \"" + key + "\" twice"},
  };
  for (const auto& [text, expected] : cases) {
    auto result = check_manifest(text, "0.1.7");
    ASSERT_FALSE(result) << text;
    EXPECT_NE(result.error().message.find(expected), std::string::npos) << text << " → " << result.error().message;
    // Every error names the update manifest at its start.
    EXPECT_TRUE(result.error().message.starts_with("the update manifest")) << result.error().message;
  }
  // A current version that is not a semantic version is an error too.
  EXPECT_FALSE(check_manifest(manifest("1.0.0"), "seven"));
}

TEST(UpdateAddress, HttpOnlyToLoopbackAndOnlyWhenTheBuildAllowsIt) {
  // The second argument does not affect these cases.
  EXPECT_TRUE(check_update_address("https://updates.example/latest.json", "x"));
  EXPECT_FALSE(check_update_address("http://localhost:8000/latest.json", "x"));
  EXPECT_FALSE(check_update_address("http://127.0.0.2/latest.json", "x"));
  EXPECT_FALSE(check_update_address("file:///etc/passwd", "x"));
  EXPECT_EQ(check_update_address("http://127.0.0.1:8000/latest.json", "x").has_value(), loopback_http_allowed());
}

}  // namespace
}  // namespace platform::updater
