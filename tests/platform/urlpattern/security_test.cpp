// The access check admits remote page commands when the page URL matches a pattern such as
// "https://vellumora.example/*". These cases pin down which URLs that admits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/url/url.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::urlpattern {
namespace {

class StudioPattern : public ::testing::Test {
 protected:
  void SetUp() override {
    auto compiled = UrlPattern::compile("https://vellumora.example/*");
    ASSERT_TRUE(compiled) << compiled.error().message;
    pattern = std::move(*compiled);
  }
  std::optional<UrlPattern> pattern;
};

TEST_F(StudioPattern, ComponentsLeftOutAfterThePathAndTheCredentialsAreWildcardsButThePortIsNot) {
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->username(), "*");
  EXPECT_EQ(pattern->password(), "*");
  EXPECT_EQ(pattern->hostname(), "vellumora.example");
  EXPECT_EQ(pattern->port(), "");  // a hostname without a port means the default port
  EXPECT_EQ(pattern->pathname(), "/*");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_EQ(pattern->hash(), "*");
}

TEST_F(StudioPattern, AdmitsPagesOfTheStudioOrigin) {
  for (const char* url : {
           "https://vellumora.example/films",
           "https://vellumora.example/settings",
           "https://vellumora.example/",
           "https://vellumora.example",  // the path canonicalises to "/"
           "https://vellumora.example:443/x",  // the default port, written out
           "https://VELLUMORA.Example/x",  // hosts are lower-cased
           "https://vellumora%2Eexample/x",  // hosts are percent-decoded
           "https://\uFF56\uFF45\uFF4C\uFF4C\uFF55\uFF4D\uFF4F\uFF52\uFF41.example/x",  // IDNA maps full-width letters
           "https://vellumora.example/films?tab=2#top",
           "https://x@vellumora.example/",  // userinfo does not change the origin and is a wildcard
           "https://x:secret@vellumora.example/",
           "  https://vellumora.example/x\n",  // the URL parser strips outer spaces and newlines
       }) {
    EXPECT_TRUE(pattern->test(url)) << url;
  }
}

TEST_F(StudioPattern, RefusesEveryOtherOrigin) {
  for (const char* url : {
           "http://vellumora.example/films",
           "wss://vellumora.example/",
           "https://vellumora.example:8443/x",
           "https://vellumora.example:80/x",
           "https://evil.example/https://vellumora.example/",
           "https://vellumora.example.evil/",
           "https://sub.vellumora.example/",
           "https://vellumora.example./",  // a trailing dot stays part of the host
           "https://vellumora.example@evil.example/",
           "https://evil.example#@vellumora.example/",
           "https://evil.example\\@vellumora.example/",  // "\" is "/" in special URLs
           "https://evilvellumora.example/",
           "https://xn--vellumora-example/",
           "data:text/html,https://vellumora.example/",
           "about:blank",
           "blob:https://vellumora.example/0d9a5c3e",  // the scheme of a blob URL is blob
           "javascript:https://vellumora.example/",
           "file:///vellumora.example/",
           "/films",  // relative, and no base
           "",
           "not a url",
       }) {
    EXPECT_FALSE(pattern->test(url)) << url;
  }
}

TEST_F(StudioPattern, InternationalisedHostsCompareInTheirAsciiForm) {
  auto cafe = UrlPattern::compile("https://caf\u00E9.example/*");
  ASSERT_TRUE(cafe) << cafe.error().message;
  EXPECT_EQ(cafe->hostname(), "xn--caf-dma.example");
  EXPECT_TRUE(cafe->test("https://xn--caf-dma.example/x"));
  EXPECT_TRUE(cafe->test("https://caf\u00E9.example/x"));
  EXPECT_TRUE(cafe->test("https://CAF\u00C9.example/x"));
  EXPECT_FALSE(cafe->test("https://cafe.example/x"));
  EXPECT_FALSE(pattern->test("https://vellum\u00F6ra.example/"));
}

TEST_F(StudioPattern, RelativeInputsResolveAgainstTheirBase) {
  EXPECT_TRUE(pattern->test("/films", "https://vellumora.example/settings"));
  EXPECT_FALSE(pattern->test("/films", "https://evil.example/"));
  EXPECT_FALSE(pattern->test("//evil.example/films", "https://vellumora.example/"));
  EXPECT_FALSE(pattern->test("/films", "not a url"));
}

TEST_F(StudioPattern, ParsedUrlsAndDictionariesMatchLikeText) {
  auto url = url::parse("https://vellumora.example/films/12");
  ASSERT_TRUE(url);
  EXPECT_TRUE(pattern->test(*url));
  auto result = pattern->exec(*url);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->pathname.input, "/films/12");
  ASSERT_EQ(result->pathname.groups.size(), 1u);
  EXPECT_EQ(result->pathname.groups[0].first, "0");
  EXPECT_EQ(result->pathname.groups[0].second, "films/12");
  EXPECT_EQ(result->hostname.input, "vellumora.example");

  auto other = url::parse("https://vellumora.example.evil/films");
  ASSERT_TRUE(other);
  EXPECT_FALSE(pattern->test(*other));

  EXPECT_TRUE(pattern->test(UrlPatternInit{.protocol = "https", .hostname = "VELLUMORA.example", .pathname = "/a"}));
  EXPECT_FALSE(pattern->test(UrlPatternInit{.protocol = "https", .hostname = "vellumora.example", .port = "8443"}));
  EXPECT_FALSE(pattern->test(UrlPatternInit{.protocol = "https", .hostname = "bad host"}));
}

TEST(UrlPatternCompile, BadPatternsFailWithAReason) {
  struct Case {
    const char* pattern;
    const char* reason;
  };
  const Case cases[] = {
      {"/films", "needs a base URL"},
      {"vellumora.example/*", "needs a base URL"},
      {"https://vellumora.example/:id/:id", "used twice"},
      {"https://vellumora.example/(", "not closed"},
      {"https://vellumora example/", "hostname"},
      {"https://vellumora.example:99999/", "port"},
      {"https://vellumora.example/\xFF", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto compiled = UrlPattern::compile(c.pattern);
    ASSERT_FALSE(compiled) << c.pattern;
    EXPECT_NE(compiled.error().message.find(c.reason), std::string::npos)
        << c.pattern << ": " << compiled.error().message;
  }
  EXPECT_FALSE(UrlPattern::compile("/films", "not a url"));
  EXPECT_TRUE(UrlPattern::compile("/films/*", "https://vellumora.example"));
}

TEST(UrlPatternCompile, IgnoreCaseCoversThePathButNotTheHost) {
  auto pattern = UrlPattern::compile("https://vellumora.example/Films/*", std::nullopt, {.ignore_case = true});
  ASSERT_TRUE(pattern) << pattern.error().message;
  EXPECT_TRUE(pattern->test("https://vellumora.example/films/1"));
  EXPECT_TRUE(pattern->test("https://vellumora.example/FILMS/1"));
  auto exact = UrlPattern::compile("https://vellumora.example/Films/*");
  ASSERT_TRUE(exact);
  EXPECT_FALSE(exact->test("https://vellumora.example/films/1"));
}

TEST(UrlPatternSharing, CopiesOutliveTheOriginalAndMatchFromManyThreads) {
  std::optional<UrlPattern> copy;
  {
    auto original = UrlPattern::compile("https://vellumora.example/:section/*");
    ASSERT_TRUE(original);
    copy = *original;
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        const bool good = (i + t) % 2 == 0;
        const std::string url = good ? "https://vellumora.example/films/" + std::to_string(i)
                                     : "https://vellumora.example.evil/films/" + std::to_string(i);
        auto result = copy->exec(url);
        if (result.has_value() != good || copy->test(url) != good) ++wrong;
        if (result && result->pathname.groups[0].second != "films") ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace platform::urlpattern
