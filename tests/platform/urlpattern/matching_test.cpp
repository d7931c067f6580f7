// Components of fixed text with at most a trailing "*" are tested without RE2; exec always runs
// RE2. The two must agree on every input, also where the fast test hands over to RE2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/urlpattern/url_pattern.hpp"

namespace platform::urlpattern {
namespace {

TEST(PlainComponents, TestAgreesWithExec) {
  const std::vector<std::string> patterns = {
      "https://vellumora.example/*", "http://127.0.0.1:8080/films", "*://*/*", "https://*.example/*",
      "https://h/a/*",               "https://h/a*",                "https://h/:id", "https://h/{x}?",
      "https://h/*?q=*#*",           "data:*",                      "https://h/ü/*",
  };
  const std::vector<std::string> inputs = {
      "https://vellumora.example/",     "https://vellumora.example",      "https://vellumora.example/a/b?c#d",
      "http://127.0.0.1:8080/films",    "http://127.0.0.1:8080/films/",   "http://127.0.0.1/films",
      "https://a.example/x",            "https://h/a/",                   "https://h/a",
      "https://h/ab",                   "https://h/ü/x",                  "https://h/%C3%BC/x",
      "https://h/x",                    "https://h/?q=1#z",               "https://h/x?q=é#é",
      "data:text/plain,a\tb",           "https://user:pw@vellumora.example/films",
  };
  for (const std::string& text : patterns) {
    auto pattern = UrlPattern::compile(text);
    ASSERT_TRUE(pattern) << text << ": " << pattern.error().message;
    for (const std::string& input : inputs) {
      EXPECT_EQ(pattern->test(input), pattern->exec(input).has_value()) << text << " on " << input;
      UrlPatternInit init;
      init.pathname = input.substr(input.find(':') + 1);
      EXPECT_EQ(pattern->test(init), pattern->exec(init).has_value()) << text << " on pathname " << *init.pathname;
    }
  }
}

// "*" stands for JavaScript's ".*", which stops at line terminators. Canonical URL components
// never hold one, so a pattern must be fed one through a pathname it does not canonicalize.
TEST(PlainComponents, TheWildcardStopsAtLineTerminatorsLikeTheRegexp) {
  UrlPatternInit init;
  init.protocol = "x";
  init.pathname = "*";
  auto pattern = UrlPattern::compile(init);
  ASSERT_TRUE(pattern) << pattern.error().message;
  for (std::string pathname : {"a\nb", "a\rb", "a\u2028b", "ab", "\u00e9"}) {
    UrlPatternInit input;
    input.protocol = "x";
    input.pathname = pathname;
    EXPECT_EQ(pattern->test(input), pattern->exec(input).has_value()) << pathname;
  }
}

}  // namespace
}  // namespace platform::urlpattern
