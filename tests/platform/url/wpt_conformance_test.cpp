// The web-platform-tests URL data: every entry of urltestdata.json and toascii.json.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/json.hpp"
#include "platform/url/url.hpp"

namespace platform::url {
namespace {

// Entries this parser does not pass, keyed by input, with the reason. Keep them short.
const std::map<std::string, std::string>& url_skips() {
  static const std::map<std::string, std::string> skips = {};
  return skips;
}

// ICU 72 carries the UTS #46 mapping table of Unicode 15.0; these code points changed status
// in later tables. The system's WebKitGTK uses the same ICU, so pages see the same hosts.
constexpr const char* NEWER_IDNA_TABLE = "mapping changed after the UTS #46 table of ICU 72";

const std::map<std::string, std::string>& toascii_skips() {
  static const std::map<std::string, std::string> skips = {
      {"look\u180Eout.net", NEWER_IDNA_TABLE},  // U+180E now ignored
      {"look\u206Bout.net", NEWER_IDNA_TABLE},  // U+206B now ignored
      {"\u04C0.com", NEWER_IDNA_TABLE},         // now mapped to U+04CF
      {"\U0002F868.com", NEWER_IDNA_TABLE},     // now mapped to U+36FC
      {"\u2183.com", NEWER_IDNA_TABLE},         // now mapped to U+2184
      {"\u1E9E.com", NEWER_IDNA_TABLE},         // now mapped to U+00DF, not "ss"
      {"\u1E9E.foo.com", NEWER_IDNA_TABLE},
  };
  return skips;
}

struct Entry {
  std::size_t index = 0;
  Json data;
};

std::vector<Entry> load(const char* name) {
  std::ifstream file(std::string(VELLUMORA_TESTDATA_DIR "/wpt/") + name);
  std::vector<Entry> entries;
  if (!file) return entries;
  const Json all = Json::parse(file, nullptr, false);
  if (!all.is_array()) return entries;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].is_object()) entries.push_back({i, all[i]});  // strings are comments
  }
  return entries;
}

void PrintTo(const Entry& entry, std::ostream* os) {
  *os << "entry " << entry.index << ": " << entry.data.dump();
}

std::string entry_name(const testing::TestParamInfo<Entry>& info) {
  return "entry_" + std::to_string(info.param.index);
}

class UrlTestData : public testing::TestWithParam<Entry> {};

TEST(UrlTestDataFile, IsReadable) {
  EXPECT_GT(load("urltestdata.json").size(), 800u);
  EXPECT_GT(load("toascii.json").size(), 80u);
}

TEST_P(UrlTestData, ParsesAsExpected) {
  const Json& t = GetParam().data;
  const std::string input = t.at("input").get<std::string>();
  const std::optional<std::string> base =
      t.at("base").is_null() ? std::nullopt : std::optional(t.at("base").get<std::string>());
  if (auto skip = url_skips().find(input); skip != url_skips().end()) {
    GTEST_SKIP() << skip->second;
  }
  SCOPED_TRACE("input: " + Json(input).dump() + "  base: " + (base ? Json(*base).dump() : "null"));

  const Result<Url> url = base ? parse(input, *base) : parse(input);
  if (t.value("failure", false)) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->href(), t.at("href").get<std::string>());
  if (t.contains("origin")) {
    EXPECT_EQ(url->origin(), t.at("origin").get<std::string>());
  }
  EXPECT_EQ(url->protocol(), t.at("protocol").get<std::string>());
  EXPECT_EQ(url->username(), t.at("username").get<std::string>());
  EXPECT_EQ(url->password(), t.at("password").get<std::string>());
  EXPECT_EQ(url->host(), t.at("host").get<std::string>());
  EXPECT_EQ(url->hostname(), t.at("hostname").get<std::string>());
  EXPECT_EQ(url->port(), t.at("port").get<std::string>());
  EXPECT_EQ(url->pathname(), t.at("pathname").get<std::string>());
  EXPECT_EQ(url->search(), t.at("search").get<std::string>());
  EXPECT_EQ(url->hash(), t.at("hash").get<std::string>());

  // What the parser writes it reads back unchanged.
  const Result<Url> again = parse(url->href());
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(again->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(Wpt, UrlTestData, testing::ValuesIn(load("urltestdata.json")),
                         entry_name);

class ToAsciiData : public testing::TestWithParam<Entry> {};

// As the web-platform tests do: through the parser, the host and hostname setters, and the
// domain-to-ASCII step on its own.
TEST_P(ToAsciiData, ConvertsAsExpected) {
  const Json& t = GetParam().data;
  const std::string input = t.at("input").get<std::string>();
  const std::optional<std::string> output =
      t.at("output").is_null() ? std::nullopt : std::optional(t.at("output").get<std::string>());
  if (auto skip = toascii_skips().find(input); skip != toascii_skips().end()) {
    GTEST_SKIP() << skip->second;
  }
  SCOPED_TRACE("input: " + Json(input).dump());

  const Result<Url> url = parse("https://" + input + "/x");
  const Result<std::string> ascii = domain_to_ascii(input, false);
  Url via_host = *parse("https://x/x");
  via_host.set_host(input);
  Url via_hostname = *parse("https://x/x");
  via_hostname.set_hostname(input);
  if (output) {
    ASSERT_TRUE(url.has_value()) << url.error().message;
    EXPECT_EQ(url->host(), *output);
    EXPECT_EQ(url->hostname(), *output);
    EXPECT_EQ(url->pathname(), "/x");
    EXPECT_EQ(url->href(), "https://" + *output + "/x");
    ASSERT_TRUE(ascii.has_value()) << ascii.error().message;
    EXPECT_EQ(*ascii, *output);
    EXPECT_EQ(via_host.host(), *output);
    EXPECT_EQ(via_hostname.hostname(), *output);
  } else {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    EXPECT_FALSE(ascii.has_value()) << "converted to " << *ascii;
    EXPECT_EQ(via_host.host(), "x");
    EXPECT_EQ(via_hostname.hostname(), "x");
  }
}

INSTANTIATE_TEST_SUITE_P(Wpt, ToAsciiData, testing::ValuesIn(load("toascii.json")), entry_name);

}  // namespace
}  // namespace platform::url
