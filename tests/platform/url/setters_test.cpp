// The URL API setters and the state overrides under them, which URL Pattern also drives.
#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.hpp"

namespace platform::url {
namespace {

using Setter = void (Url::*)(std::string_view);

struct SetterCase {
  const char* start;
  const char* setter;
  Setter set;
  const char* value;
  const char* expected;  // href afterwards
};

void PrintTo(const SetterCase& c, std::ostream* os) {
  *os << c.start << " ." << c.setter << "(\"" << c.value << "\")";
}

#define SETTER(name) #name, &Url::set_##name

const SetterCase SETTER_CASES[] = {
    // Scheme: special and non-special never trade places; a file URL keeps what file forbids.
    {"http://x/", SETTER(protocol), "foo", "http://x/"},
    {"foo://x/", SETTER(protocol), "http", "foo://x/"},
    {"foo://x/", SETTER(protocol), "bar", "bar://x/"},
    {"mailto:a", SETTER(protocol), "Other", "other:a"},
    {"https://x:80/", SETTER(protocol), "http", "http://x/"},
    {"http://u@x/", SETTER(protocol), "file", "http://u@x/"},
    {"http://x:81/", SETTER(protocol), "file", "http://x:81/"},
    {"file:///p", SETTER(protocol), "http", "file:///p"},
    {"file://h/p", SETTER(protocol), "https", "https://h/p"},
    {"http://x/", SETTER(protocol), "ht tp", "http://x/"},
    {"http://x/", SETTER(protocol), "wss:x", "wss://x/"},
    // Port: the default port disappears; digits up to the first non-digit count.
    {"http://x:8080/", SETTER(port), "80", "http://x/"},
    {"http://x/", SETTER(port), "8081abc", "http://x:8081/"},
    {"http://x:8080/", SETTER(port), "abc", "http://x:8080/"},
    {"http://x:8080/", SETTER(port), "", "http://x/"},
    {"http://x/", SETTER(port), "65536", "http://x/"},
    {"sc://x/", SETTER(port), "80", "sc://x:80/"},
    {"file://h/p", SETTER(port), "80", "file://h/p"},
    {"sc:///p", SETTER(port), "80", "sc:///p"},
    // Host: file URLs drop "localhost" and take no port; a bad port after a good host still
    // changes the host.
    {"file://a/p", SETTER(host), "b", "file://b/p"},
    {"file://a/p", SETTER(host), "localhost", "file:///p"},
    {"file://a/p", SETTER(host), "", "file:///p"},
    {"file://a/p", SETTER(host), "b:80", "file://a/p"},
    {"http://x/", SETTER(host), "y:81", "http://y:81/"},
    {"http://x/", SETTER(host), "[::1]:90", "http://[::1]:90/"},
    {"http://x:81/", SETTER(host), "y:abc", "http://y:81/"},
    {"http://x/", SETTER(host), "y/z", "http://y/"},
    {"http://x/", SETTER(host), "", "http://x/"},
    {"sc://x/", SETTER(host), "", "sc:///"},
    {"sc://u@x/", SETTER(host), "", "sc://u@x/"},
    {"mailto:a", SETTER(host), "x", "mailto:a"},
    // Hostname: a port is an error, not a port.
    {"http://x:81/", SETTER(hostname), "y:82", "http://x:81/"},
    {"http://x/", SETTER(hostname), "Y.com", "http://y.com/"},
    {"file://a/p", SETTER(hostname), "localhost", "file:///p"},
    // Pathname: opaque paths stay; "?" and "#" are path characters here.
    {"mailto:a", SETTER(pathname), "/b", "mailto:a"},
    {"sc://h/a", SETTER(pathname), "b?c#d", "sc://h/b%3Fc%23d"},
    {"http://h/a", SETTER(pathname), "x/../y", "http://h/y"},
    {"http://h/a", SETTER(pathname), "\\x", "http://h/x"},
    {"sc:/a", SETTER(pathname), "", "sc:/"},
    {"sc://h/a", SETTER(pathname), "", "sc://h"},
    {"sc:/a", SETTER(pathname), "//b", "sc:/.//b"},
    {"file:///C:/a", SETTER(pathname), "/D|/b", "file:///D:/b"},
    // Search and hash: one leading "?" / "#" is dropped; the empty text removes the part.
    {"http://h/?a", SETTER(search), "?b c#d", "http://h/?b%20c%23d"},
    {"http://h/?a#f", SETTER(search), "", "http://h/#f"},
    {"http://h/", SETTER(search), "'", "http://h/?%27"},
    {"sc://h/", SETTER(search), "'", "sc://h/?'"},
    {"data:a ?x", SETTER(search), "", "data:a%20"},
    {"http://h/#a", SETTER(hash), "#b c", "http://h/#b%20c"},
    {"http://h/#a", SETTER(hash), "", "http://h/"},
    {"mailto:a", SETTER(hash), "x`", "mailto:a#x%60"},
    // Credentials need a non-file URL with a host.
    {"http://h/", SETTER(username), "a@b:c", "http://a%40b%3Ac@h/"},
    {"http://u:p@h/", SETTER(password), "", "http://u@h/"},
    {"http://h/", SETTER(password), "\xff", "http://:%EF%BF%BD@h/"},
    {"file:///p", SETTER(username), "a", "file:///p"},
    {"sc:p", SETTER(username), "a", "sc:p"},
};

#undef SETTER

class SetterTest : public testing::TestWithParam<SetterCase> {};

TEST_P(SetterTest, GivesHref) {
  const SetterCase& c = GetParam();
  auto url = parse(c.start);
  ASSERT_TRUE(url.has_value()) << url.error().message;
  ((*url).*c.set)(c.value);
  EXPECT_EQ(url->href(), c.expected);
  // Whatever a setter leaves reads back as the same URL.
  auto again = parse(url->href());
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(*again, *url);
}

INSTANTIATE_TEST_SUITE_P(Url, SetterTest, testing::ValuesIn(SETTER_CASES));

TEST(SetHref, KeepsTheUrlWhenTheValueIsNoUrl) {
  auto url = parse("http://h/a");
  ASSERT_TRUE(url.has_value());
  auto result = url->set_href("not a url");
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().source, "url");
  EXPECT_EQ(url->href(), "http://h/a");
  ASSERT_TRUE(url->set_href("HTTP://X").has_value());
  EXPECT_EQ(url->href(), "http://x/");
}

// URL Pattern canonicalises each component by running the parser on a blank record.
TEST(StateOverride, OnABlankRecord) {
  {
    Url dummy;  // non-special: a special scheme returns early and leaves it blank
    EXPECT_TRUE(basic_parse("http:", nullptr, dummy, ParserState::SchemeStart).has_value());
    EXPECT_EQ(dummy.scheme, "");
    EXPECT_TRUE(basic_parse("Web+Demo:", nullptr, dummy, ParserState::SchemeStart).has_value());
    EXPECT_EQ(dummy.scheme, "web+demo");
    EXPECT_FALSE(basic_parse("1ab:", nullptr, dummy, ParserState::SchemeStart).has_value());
    EXPECT_FALSE(basic_parse("a b:", nullptr, dummy, ParserState::SchemeStart).has_value());
  }
  {
    Url dummy;
    dummy.scheme = "https";
    EXPECT_TRUE(basic_parse("443", nullptr, dummy, ParserState::Port).has_value());
    EXPECT_EQ(dummy.port_, std::nullopt);
    EXPECT_TRUE(basic_parse("08443", nullptr, dummy, ParserState::Port).has_value());
    EXPECT_EQ(dummy.port_, 8443);
    EXPECT_FALSE(basic_parse("99999", nullptr, dummy, ParserState::Port).has_value());
    EXPECT_FALSE(basic_parse("x", nullptr, dummy, ParserState::Port).has_value());
    EXPECT_EQ(dummy.port_, 8443);
  }
  {
    Url dummy;
    EXPECT_FALSE(basic_parse("bad:hostname", nullptr, dummy, ParserState::Hostname).has_value());
    EXPECT_FALSE(basic_parse("bad hostname", nullptr, dummy, ParserState::Hostname).has_value());
    EXPECT_EQ(dummy.host_, std::nullopt);
    dummy.scheme = "http";
    EXPECT_TRUE(basic_parse("EXAMPLE.com", nullptr, dummy, ParserState::Hostname).has_value());
    EXPECT_EQ(dummy.hostname(), "example.com");
    EXPECT_TRUE(basic_parse("[::A]", nullptr, dummy, ParserState::Hostname).has_value());
    EXPECT_EQ(dummy.hostname(), "[::a]");
  }
  {
    Url dummy;
    EXPECT_TRUE(basic_parse("/a/./b/../c d", nullptr, dummy, ParserState::PathStart));
    EXPECT_EQ(dummy.pathname(), "/a/c%20d");
  }
  {
    Url dummy;
    dummy.path = std::string{};
    EXPECT_TRUE(basic_parse("a b\x01", nullptr, dummy, ParserState::OpaquePath));
    EXPECT_EQ(dummy.pathname(), "a b%01");
  }
  {
    Url dummy;
    dummy.query.emplace();
    EXPECT_TRUE(basic_parse("a#b c", nullptr, dummy, ParserState::Query));
    EXPECT_EQ(dummy.query, "a%23b%20c");
    dummy.fragment.emplace();
    EXPECT_TRUE(basic_parse("a`b#", nullptr, dummy, ParserState::Fragment));
    EXPECT_EQ(dummy.fragment, "a%60b#");
  }
}

}  // namespace
}  // namespace platform::url
