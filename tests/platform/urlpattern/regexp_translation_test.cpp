// Regexp groups written in JavaScript syntax, run on RE2: what translates, what means the same,
// and what is refused with a reason.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "platform/urlpattern/js_regexp.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::urlpattern {
namespace {

bool full_match(std::string_view js, std::string_view text, bool ignore_case = false) {
  auto translated = translate_to_re2(js, ignore_case);
  EXPECT_TRUE(translated) << js << ": " << (translated ? "" : translated.error().message);
  if (!translated) return false;
  RE2::Options options;
  options.set_case_sensitive(!ignore_case);
  RE2 re(translated->pattern, options);
  EXPECT_TRUE(re.ok()) << js << " -> " << translated->pattern << ": " << re.error();
  return RE2::FullMatch(std::string(text), re);
}

struct MatchCase {
  const char* regexp;
  const char* text;
  bool ignore_case;
  bool matches;
};

TEST(RegexpTranslation, MeansWhatJavaScriptMeans) {
  const MatchCase cases[] = {
      {"[^]", "\n", false, true},  // the empty negated class is every code point
      {".", "\n", false, false},
      {".", "\r", false, false},
      {".", "\u2028", false, false},
      {".", "\U0001F600", false, true},  // one code point, not two UTF-16 units
      {"\\u{1F600}", "\U0001F600", false, true},
      {"\\uD83D\\uDE00", "\U0001F600", false, true},
      {"\\x41\\u0042\\cJ", "AB\n", false, true},
      {"\\s", "\uFEFF", false, true},
      {"\\S", "\uFEFF", false, false},
      {"\\w", "\u00E9", false, false},  // \w is ASCII only
      {"\\d+", "0123", false, true},
      {"[\\d&&[0-1]]", "1", false, true},
      {"[\\d&&[0-1]]", "2", false, false},
      {"[[a-z]--[aeiou]]+", "xyz", false, true},
      {"[[a-z]--[aeiou]]+", "xaz", false, false},
      {"[\\q{x|y}z]+", "xyz", false, true},
      {"\\p{Script=Greek}+", "\u03B1\u03B2", false, true},
      {"\\p{sc=Greek}", "a", false, false},
      {"\\p{L}\\p{Nd}", "\u00E94", false, true},
      {"\\P{Letter}", "a", false, false},
      {"\\p{ASCII_Hex_Digit}+", "cafe", false, true},
      {"\\p{Any}", "\U0010FFFF", false, true},
      {"[a-z]+", "ABC", true, true},
      {"[a-z]", "\u212A", true, true},  // KELVIN SIGN folds to k
      {"[^a]", "A", true, false},       // a negated class excludes every case of its members
      {"a(?<x>b)c", "abc", false, true},
      {"(?:a|b){2,3}", "abab", false, false},
      {"(?:a|b){2,3}?", "aba", false, true},
      {"^a|b$", "a", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(full_match(c.regexp, c.text, c.ignore_case), c.matches)
        << "/" << c.regexp << "/" << (c.ignore_case ? "vi" : "v") << " on '" << c.text << "'";
  }
}

struct RefusedCase {
  const char* regexp;
  const char* reason;  // a text the error must contain
};

TEST(RegexpTranslation, RefusesWhatRe2CannotRunOrJavaScriptRejects) {
  const RefusedCase cases[] = {
      {"(?=a)a", "lookahead"},
      {"(?!a).", "lookahead"},
      {"(?<=a)b", "lookbehind"},
      {"(?<!a)b", "lookbehind"},
      {"(?:a)\\1", "backreference"},
      {"(?<x>a)\\k<x>", "backreference"},
      {"\\p{RGI_Emoji}", "property of strings"},
      {"[\\q{ab}]", "single characters"},
      {"\\q{a}", "not a valid escape"},  // \q only exists inside a class
      {"a{1001}", "above 1000"},
      {"(?i:a)", "not a supported group"},
      {"\\m", "not a valid escape"},
      {"\\H", "not a valid escape"},
      {"a**", "quantifier follows another"},
      {"^*", "assertion cannot be repeated"},
      {"a{2,1}", "m below n"},
      {"{", "must be escaped"},
      {"]", "must be escaped"},
      {"[ab&&c]", "nested brackets"},
      {"[a-z&&b]", "a range cannot be an operand"},
      {"[(]", "must be escaped inside a character class"},
      {"[a&&&b]", "'&&&'"},
      {"[z-a]", "out of order"},
      {"\\p{Greek}", "unknown Unicode property"},  // scripts need Script=
      {"\\p{l}", "unknown Unicode property"},      // names are case-sensitive
      {"(?:a", "not closed"},
      {"\\00", "octal"},
  };
  for (const auto& c : cases) {
    auto translated = translate_to_re2(c.regexp, false);
    if (translated) {
      ADD_FAILURE() << "/" << c.regexp << "/ was accepted as " << translated->pattern;
      continue;
    }
    EXPECT_NE(translated.error().message.find(c.reason), std::string::npos)
        << "/" << c.regexp << "/: '" << translated.error().message << "' does not say '" << c.reason << "'";
  }
}

TEST(RegexpTranslation, DeepNestingIsAnErrorNotACrash) {
  std::string deep;
  for (int i = 0; i < 10000; ++i) deep += "(?:";
  EXPECT_FALSE(translate_to_re2(deep, false));
  std::string classes(10000, '[');
  EXPECT_FALSE(translate_to_re2(classes, false));
}

TEST(RegexpTranslation, PatternErrorsNameTheComponentAndTheReason) {
  struct Case {
    UrlPatternInit init;
    const char* component;
    const char* reason;
  };
  const Case cases[] = {
      {{.pathname = "/((?=admin).*)"}, "pathname:", "lookahead"},
      {{.hostname = "((?<!evil)\\.example)"}, "hostname:", "lookbehind"},
      {{.search = "((?<q>a)\\k<q>)"}, "search:", "backreference"},
      {{.protocol = "(?=https)"}, "protocol:", "may not start with '?'"},
      {{.hash = "(\\p{Basic_Emoji})"}, "hash:", "property of strings"},
  };
  for (const auto& c : cases) {
    auto pattern = UrlPattern::compile(c.init);
    ASSERT_FALSE(pattern) << c.component << " " << c.reason;
    const std::string& message = pattern.error().message;
    EXPECT_EQ(message.rfind(c.component, 0), 0u) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    EXPECT_EQ(pattern.error().source, "url-pattern");
  }
}

TEST(RegexpTranslation, NamedGroupInsideARegexpDoesNotShiftTheNextGroup) {
  auto pattern = UrlPattern::compile(UrlPatternInit{.pathname = "/:a((?<x>b))/:c"});
  ASSERT_TRUE(pattern) << pattern.error().message;
  auto result = pattern->exec(UrlPatternInit{.pathname = "/b/cc"});
  ASSERT_TRUE(result);
  ASSERT_EQ(result->pathname.groups.size(), 2u);
  EXPECT_EQ(result->pathname.groups[0], (std::pair<std::string, std::optional<std::string>>{"a", "b"}));
  EXPECT_EQ(result->pathname.groups[1], (std::pair<std::string, std::optional<std::string>>{"c", "cc"}));
}

TEST(RegexpTranslation, HasRegexpGroupsOnlyForCustomRegexps) {
  EXPECT_FALSE(UrlPattern::compile("https://*.example/:id/*")->has_regexp_groups());
  EXPECT_TRUE(UrlPattern::compile("https://example.com/:id(\\d+)")->has_regexp_groups());
}

}  // namespace
}  // namespace platform::urlpattern
