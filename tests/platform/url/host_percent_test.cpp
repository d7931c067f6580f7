// Hosts, percent-encoding and the parser's handling of malformed outside text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/url/url.hpp"

namespace platform::url {
namespace {

struct HostCase {
  const char* input;
  bool opaque;
  std::optional<std::string> expected;  // nullopt: failure
};

void PrintTo(const HostCase& c, std::ostream* os) {
  *os << '"' << c.input << '"' << (c.opaque ? " opaque" : "");
}

const HostCase HOST_CASES[] = {
    {"0x7f.1", false, "127.0.0.1"},
    {"0300.0250.0.1", false, "192.168.0.1"},
    {"4294967295", false, "255.255.255.255"},
    {"4294967296", false, std::nullopt},
    {"1.2.3.4.5", false, std::nullopt},
    {"1.256.3", false, std::nullopt},
    {"1.2.65535", false, "1.2.255.255"},
    {"0x", false, "0.0.0.0"},
    {"09", false, std::nullopt},
    {"foo.09", false, std::nullopt},
    {"foo.0x", false, std::nullopt},
    {"09.foo", false, "09.foo"},
    {"[0:0:0:0:0:0:0:1]", false, "[::1]"},
    {"[1:0:0:2:0:0:0:3]", false, "[1:0:0:2::3]"},
    {"[1:0:0:2:0:0:3:4]", false, "[1::2:0:0:3:4]"},
    {"[1:0:2:3:4:5:6:7]", false, "[1:0:2:3:4:5:6:7]"},
    {"[::ffff:1.2.3.4]", false, "[::ffff:102:304]"},
    {"[::1.2.3]", false, std::nullopt},
    {"[1::2::3]", false, std::nullopt},
    {"[::1", false, std::nullopt},
    {"[::1]", true, "[::1]"},
    {"a b", true, std::nullopt},
    {"a%20b", true, "a%20b"},
    {"\xC3\xA9", true, "%C3%A9"},
    {"B\xC3\xBC" "cher.de", false, "xn--bcher-kva.de"},
    {"%41.com", false, "a.com"},
    {"%C3%BC.de", false, "xn--tda.de"},
    {"%FF.de", false, std::nullopt},
    {"%25", false, std::nullopt},
    {"xn--a", false, "xn--a"},
    {"", false, std::nullopt},
};

class HostTest : public testing::TestWithParam<HostCase> {};

TEST_P(HostTest, Parses) {
  const HostCase& c = GetParam();
  const auto host = parse_host(c.input, c.opaque);
  if (c.expected) {
    ASSERT_TRUE(host.has_value()) << host.error().message;
    EXPECT_EQ(*host, *c.expected);
  } else {
    EXPECT_FALSE(host.has_value()) << "gave " << *host;
  }
}

INSTANTIATE_TEST_SUITE_P(Url, HostTest, testing::ValuesIn(HOST_CASES));

TEST(DomainToAscii, StrictAppliesStd3RulesAndDnsLengths) {
  const std::string long_label(64, 'a');
  struct Case {
    std::string domain;
    std::optional<std::string> lenient, strict;
  };
  const Case cases[] = {
      {"Example.COM", "example.com", "example.com"},
      {"a_b.com", "a_b.com", std::nullopt},
      {"a..b", "a..b", std::nullopt},
      {long_label + ".com", long_label + ".com", std::nullopt},
      {"caf\xC3\xA9.fr", "xn--caf-dma.fr", "xn--caf-dma.fr"},
      {"a\xE2\x80\x8D" "b", std::nullopt, std::nullopt},  // ZWJ outside a joining context
      // A label that decodes to one starting "xn--" (here "xn--\xC3\xA9").
      {"\xC3\xBC.xn--xn---epa", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain);
    const auto lenient = domain_to_ascii(c.domain, false);
    const auto strict = domain_to_ascii(c.domain, true);
    EXPECT_EQ(lenient.has_value() ? std::optional(*lenient) : std::nullopt, c.lenient);
    EXPECT_EQ(strict.has_value() ? std::optional(*strict) : std::nullopt, c.strict);
  }
}

// The printable ASCII characters each set encodes, beyond the C0 controls, DEL and non-ASCII
// that every set encodes.
struct SetCase {
  PercentEncodeSet set;
  std::string_view encoded;
};

TEST(PercentEncode, SetsHoldWhatTheyShould) {
  const SetCase cases[] = {
      {PercentEncodeSet::C0Control, ""},
      {PercentEncodeSet::Fragment, " \"<>`"},
      {PercentEncodeSet::Query, " \"#<>"},
      {PercentEncodeSet::SpecialQuery, " \"#'<>"},
      {PercentEncodeSet::Path, " \"#<>?^`{}"},
      {PercentEncodeSet::Userinfo, " \"#/:;<=>?@[\\]^`{|}"},
      {PercentEncodeSet::Component, " \"#$%&+,/:;<=>?@[\\]^`{|}"},
      {PercentEncodeSet::FormUrlencoded, " !\"#$%&'()+,/:;<=>?@[\\]^`{|}~"},
  };
  for (const SetCase& c : cases) {
    std::string encoded;
    for (int ch = 0x20; ch < 0x7F; ++ch) {
      const std::string one(1, static_cast<char>(ch));
      if (percent_encode(one, c.set) != one) encoded += one;
    }
    EXPECT_EQ(encoded, c.encoded) << "set " << static_cast<int>(c.set);
    EXPECT_EQ(percent_encode(std::string("\x00\x1F\x7F", 3), c.set), "%00%1F%7F");
    EXPECT_EQ(percent_encode("\xC3\xA9", c.set), "%C3%A9");
  }
}

TEST(PercentEncode, ReadsInvalidUtf8AsReplacementCharacters) {
  EXPECT_EQ(percent_encode("\xFF", PercentEncodeSet::Path), "%EF%BF%BD");
  EXPECT_EQ(percent_encode("a\xE2\x82" "b", PercentEncodeSet::Path), "a%EF%BF%BDb");
  EXPECT_EQ(percent_encode("\xC0\x80", PercentEncodeSet::Path), "%EF%BF%BD%EF%BF%BD");
  EXPECT_EQ(percent_encode("\xED\xA0\x80", PercentEncodeSet::Path),
            "%EF%BF%BD%EF%BF%BD%EF%BF%BD");  // a surrogate is no scalar value
  EXPECT_EQ(percent_encode("\xF0\x9F\x98\x80", PercentEncodeSet::Path), "%F0%9F%98%80");
}

TEST(PercentEncode, SpaceAsPlus) {
  EXPECT_EQ(percent_encode("a b+c", PercentEncodeSet::FormUrlencoded, true), "a+b%2Bc");
  EXPECT_EQ(percent_encode("a b", PercentEncodeSet::FormUrlencoded), "a%20b");
}

TEST(PercentDecode, LeavesMalformedEscapes) {
  EXPECT_EQ(percent_decode("%41%zz%4"), "A%zz%4");
  EXPECT_EQ(percent_decode("%c3%A9%"), "\xC3\xA9%");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
}

TEST(Parse, ReadsInvalidUtf8AsReplacementCharacters) {
  auto url = parse("http://h/\xFF?\xFE#\xFD");
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->href(), "http://h/%EF%BF%BD?%EF%BF%BD#%EF%BF%BD");
  EXPECT_FALSE(parse("http://\xFF/").has_value());  // U+FFFD is no domain character
  auto opaque = parse("sc://\xFF/");
  ASSERT_TRUE(opaque.has_value()) << opaque.error().message;
  EXPECT_EQ(opaque->host(), "%EF%BF%BD");
}

TEST(Parse, FailuresSayWhatIsWrong) {
  for (const char* input : {"", "http://", "http://a b/", "http://[::1/", "http://h:99999/"}) {
    auto url = parse(input);
    ASSERT_FALSE(url.has_value()) << input;
    EXPECT_EQ(url.error().source, "url");
    EXPECT_FALSE(url.error().message.empty());
  }
  auto bad_base = parse("a", "not a base");
  ASSERT_FALSE(bad_base.has_value());
  EXPECT_NE(bad_base.error().message.find("base"), std::string::npos);
}

TEST(Parse, BaseMayBeTheTarget) {
  auto url = parse("http://h/a/b");
  ASSERT_TRUE(url.has_value());
  ASSERT_TRUE(basic_parse("../c", &*url, *url, std::nullopt).has_value());
  EXPECT_EQ(url->href(), "http://h/c");
  EXPECT_FALSE(basic_parse("http://[", &*url, *url, std::nullopt).has_value());
  EXPECT_EQ(url->href(), "http://h/c");
}

}  // namespace
}  // namespace platform::url
