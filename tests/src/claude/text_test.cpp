/*
 * Tests the text helpers applied to a child process's output: lenient UTF-8 decoding, white-space
 * classification and trimming, cutting to a character limit after the trim, and a strict one-value
 * JSON check. The split test requires the incremental OutputExcerpt to give exactly what
 * readable_output gives on the whole output, wherever the bytes are split. Each test walks a table
 * of rows under SCOPED_TRACE, so a failing row reports its own name or input.
 */
#include "platform/core/utf8.hpp"
#include "src/claude/text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "src/claude/child_output.hpp"

namespace vellumora::claude {
namespace {

// Copies the text's bytes into the vector form that readable_output, OutputExcerpt::take and
// parse_json_output take.
std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// The expected values show the replacement rule: a sequence cut short becomes a single U+FFFD,
// while overlong, surrogate and out-of-range forms give one U+FFFD per byte.
TEST(ClaudeTextTest, LenientDecodingReplacesEachMaximalSubpart) {
  struct Case {
    const char* name;
    std::string_view input;
    std::u32string_view decoded;
  };
  const Case cases[] = {
      {"valid text", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"a\u00E9\u20AC\U0001F600"},
      {"the Unicode Standard's example",
       "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", U"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"truncated at the end", "ok\xF0\x9F\x98", U"ok\uFFFD"},
      {"overlong form", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"overlong three bytes", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},
      {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"bytes that never begin anything", "\xFF\xFE", U"\uFFFD\uFFFD"},
      {"broken sequence then ASCII", "\xE2\x82x", U"\uFFFDx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // decode_lenient is compared against whole code-point strings, so the count and position of
    // each replacement are checked, not only its presence.
    EXPECT_EQ(platform::utf8::decode_lenient(c.input), c.decoded);
    EXPECT_EQ(platform::utf8::is_valid(c.input), platform::utf8::decode_lenient(c.input).find(U'\uFFFD') == std::u32string::npos);
  }
  EXPECT_TRUE(platform::utf8::is_valid("\xEF\xBF\xBD"));  // U+FFFD itself
  // encode must turn the valid row's code points back into its exact bytes.
  EXPECT_EQ(platform::utf8::encode(U"a\u00E9\u20AC\U0001F600"), "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
}

TEST(ClaudeTextTest, TrimsExactlyTheWhiteSpaceCharacters) {
  // Two literals joined into one string, so every listed character goes through the same loop and
  // trim below.
  const std::u32string white = U"\t\n\v\f\r \u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004"
                               U"\u2005\u2006\u2007\u2008\u2009\u200A\u2028\u2029\u202F\u205F\u3000";
  // Streaming the code point as a number names the failing character in the message.
  for (char32_t c : white) EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  // The trim removes the full set from both ends but keeps the space inside "a b".
  EXPECT_EQ(trim_white_space(white + U"a b" + white), U"a b");
  // Look-alikes without the property stay.
  EXPECT_EQ(trim_white_space(U"\u200Bx\uFEFF"), U"\u200Bx\uFEFF");
  // U+180E and U+001C survive at both ends as well, so not every format or control character
  // counts as white space.
  EXPECT_EQ(trim_white_space(U"\u180Ex\u001C"), U"\u180Ex\u001C");
  // Input made only of white space trims to the empty string.
  EXPECT_EQ(trim_white_space(white), U"");
}

TEST(ClaudeTextTest, ReadableOutputCutsCharactersAfterTheTrim) {
  std::string two_byte;
  for (int i = 0; i < 600; ++i) two_byte += "\xC3\xA9";
  // After trimming "  \n" and "\n", 600 characters remain; the limit of 500 counts characters, so
  // 500 two-byte characters, 1000 bytes, are kept.
  const auto cut = readable_output(bytes("  \n" + two_byte + "\n"), 500);
  EXPECT_EQ(cut.size(), 1000u);
  EXPECT_EQ(cut, two_byte.substr(0, 1000));
  // Under the limit, only the trim applies.
  EXPECT_EQ(readable_output(bytes(" short \n"), 500), "short");
  // Without a limit argument the default is used; the invalid byte comes back as the encoded
  // U+FFFD.
  EXPECT_EQ(readable_output(bytes("bad \xFF byte\n")), "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(readable_output(bytes(" \t\r\n")), "");
}

TEST(ClaudeTextTest, TheCutSeesTheWholeTrimmedText) {
  const std::string x499(499, 'x');
  // Rows show that the trim runs on the whole output before the cut and the cut is not trimmed
  // again: "x" plus 600 spaces trims to "x", but with "y" at the end nothing trails, so 499 spaces
  // survive the cut.
  const std::pair<std::string, std::string> rows[] = {
      {x499 + "  \n", x499},                                        // the end is trimmed
      {x499 + " y", x499 + " "},                                    // white space inside stays
      {"x" + std::string(600, ' ') + "y", "x" + std::string(499, ' ')},
      {"x" + std::string(600, ' '), "x"},
      {"\n " + x499 + "x\xE3\x80\x80\xFF", x499 + "x"},            // the rest is not looked at
  };
  for (const auto& [output, kept] : rows) {
    SCOPED_TRACE(output.size());
    EXPECT_EQ(readable_output(bytes(output), 500), kept);
  }
  // A limit of zero keeps nothing.
  EXPECT_EQ(readable_output(bytes(" x "), 0), "");
}

// What a child writes reaches the excerpt in pieces that may split a character anywhere.
TEST(ClaudeTextTest, TheExcerptIsTheSameWhereverTheOutputIsSplit) {
  const std::string x499(499, 'x');
  const std::string outputs[] = {
      "\xE2\x80\xA8 \xC2\xA0" + x499 + "\xE3\x80\x80y",  // multi-byte white space at both ends
      x499 + "\xC3\xA9\xE2\x80\xA9\xE2\x80\xA9",             // the 500th is two bytes; white space after
      x499 + " \xE2\x80\xA8\xF0\x9F\x98\x80",                 // a non-space four-byte character after the cut
      "a\xF0\x9F\x98 \xE2\x82x\xE2\x80",                       // sequences cut short, also at the very end
      "\xE1\x9A\x80\xE2\x80\xAF\xE2\x81\x9F" + std::string(5, '\n'),  // white space only
  };
  for (const auto& output : outputs) {
    SCOPED_TRACE(output);
    const std::string whole = readable_output(bytes(output), 500);
    // Every split point from 0 to size is tried, including an empty first or second piece.
    for (std::size_t split = 0; split <= output.size(); ++split) {
      // A fresh excerpt per split, because finish is called on an rvalue and consumes the excerpt.
      OutputExcerpt excerpt(500);
      excerpt.take(bytes(output.substr(0, split)));
      excerpt.take(bytes(output.substr(split)));
      EXPECT_EQ(std::move(excerpt).finish(), whole) << "split at " << split;
    }
    OutputExcerpt bytewise(500);
    // One byte per take is the hardest case: every multi-byte character arrives in pieces.
    for (char c : output) bytewise.take(bytes(std::string(1, c)));
    EXPECT_EQ(std::move(bytewise).finish(), whole);
  }
  // The trailing "y" stops the trim, so the white-space character before it is the 500th character
  // and stays.
  EXPECT_EQ(readable_output(bytes(outputs[0]), 500), x499 + "\xE3\x80\x80");
  EXPECT_EQ(readable_output(bytes(outputs[1]), 500), x499 + "\xC3\xA9");
  // The final four-byte character is not white space, so nothing trails to trim, and the cut keeps
  // the space as the 500th character.
  EXPECT_EQ(readable_output(bytes(outputs[2]), 500), x499 + " ");
}

TEST(ClaudeTextTest, JsonOutputIsExactlyOneValue) {
  struct Case {
    const char* name;
    std::string_view output;
    bool readable;
  };
  // Rows built with an explicit string_view length keep the embedded NUL and what follows, so the
  // parser sees bytes past the value.
  const Case cases[] = {
      {"object", R"({"result":"x"})", true},
      {"JSON white space around", " \t\r\n{\"a\":1}\n", true},
      {"scalar", "null", true},
      {"empty", "", false},
      {"only white space", " \n", false},
      {"not JSON", "Error: no", false},
      {"text after the value", "{} trailing", false},
      {"two values", "{}{}", false},
      {"form feed is not JSON white space", "\f{}", false},
      {"byte-order mark", "\xEF\xBB\xBF{}", false},
      {"invalid UTF-8 inside a string", "{\"result\":\"\xFF\"}", false},
      {"lone surrogate escape", R"({"result":"\ud800"})", false},
      {"NUL after the value", std::string_view("{\"result\":\"x\"}\0garbage", 22), false},
      {"NUL alone after the value", std::string_view("{\"result\":\"x\"}\0", 15), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only whether a value was parsed is checked here, not its contents.
    EXPECT_EQ(parse_json_output(bytes(c.output)).has_value(), c.readable);
  }
}

}  // namespace
}  // namespace vellumora::claude
