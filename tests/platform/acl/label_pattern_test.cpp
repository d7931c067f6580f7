/*
 * Checks how window and webview label patterns compile and match. "*" matches any run of
 * characters, including none, and "?" matches exactly one character, counted in UTF-8 code points.
 * All other text, regex and glob brackets included, is literal and case-sensitive. Empty or
 * invalid pattern text fails to compile with an "acl" error, and a label that is not UTF-8 matches
 * no wildcard pattern.
 */
#include "platform/acl/label_pattern.hpp"

#include <gtest/gtest.h>

#include <string>

namespace platform::acl {
namespace {

struct Case {
  std::string pattern;
  std::string label;
  bool expected;
};

TEST(LabelPattern, MatchesAsWildcards) {
  // "m*n" against "mxxnx" fails because the last character must be n, whatever the star took. "**"
  // behaves like "*".
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"*", "", true},
      {"*", "anything at all", true},
      {"main*", "main", true},
      {"main*", "main-2", true},
      {"*main", "xmain", true},
      {"*main", "mainx", false},
      {"m*n", "mn", true},
      {"m*n", "mxxnxn", true},
      {"m*n", "mxxnx", false},
      {"a*b*c", "abbbcbc", true},
      {"a*b*c", "acb", false},
      {"**", "x", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"m??n", "main", true},
      {"m??n", "man", false},
      // "?" is one character, not one byte.
      {"?", "\xC3\xA9", true},
      {"??", "\xC3\xA9", false},
      {"f\xC3\xA9*", "f\xC3\xA9te", true},
      // Regex and glob syntax is literal here.
      {"[a]", "a", false},
      {"[a]", "[a]", true},
      {"a.c", "abc", false},
      {"a\\*", "a\\xyz", true},
      // A label that is not UTF-8 matches no wildcard pattern.
      {"*", "\xFF", false},
  };
  // Each pattern must compile before matches is tried, so a failed compile stops the test at that
  // case.
  for (const Case& c : cases) {
    auto compiled = compile_label_pattern(c.pattern);
    ASSERT_TRUE(compiled) << c.pattern;
    EXPECT_EQ(matches(*compiled, c.label), c.expected)
        << "pattern \"" << c.pattern << "\" label \"" << c.label << "\"";
  }
}

TEST(LabelPattern, StarsBacktrackWithoutBlowingUp) {
  // Eight a's and then a b. A run of 2000 a's with no b fails every way of spreading the a's
  // across the stars, so the test stays quick only if the matcher does not try each way.
  auto compiled = compile_label_pattern("*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(compiled);
  EXPECT_FALSE(matches(*compiled, std::string(2000, 'a')));
  EXPECT_TRUE(matches(*compiled, std::string(2000, 'a') + "b"));
}

TEST(LabelPattern, RejectsEmptyAndInvalidText) {
  // Each text is either empty or bytes that are not valid UTF-8.
  for (const std::string& text : {std::string(), std::string("\xFF"), std::string("ma\xC3"),
                                 std::string("\xC0\xAF"), std::string("\xED\xA0\x80"),
                                 std::string("\xF4\x90\x80\x80")}) {
    auto compiled = compile_label_pattern(text);
    ASSERT_FALSE(compiled) << text;
    EXPECT_EQ(compiled.error().source, "acl");
    // The error message has to mention "label pattern", whichever text was refused.
    EXPECT_NE(compiled.error().message.find("label pattern"), std::string::npos);
  }
}

}  // namespace
}  // namespace platform::acl
