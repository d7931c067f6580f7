#include <gtest/gtest.h>

#include <string>

#include "platform/app/window_title.hpp"
#include "platform/core/utf8.hpp"

namespace {

namespace utf8 = platform::utf8;

TEST(Utf8Prefix, CutsOnlyBetweenCharacters) {
  // "a", "é" (2 bytes), "€" (3 bytes), "🎬" (4 bytes): 10 bytes.
  const std::string text = "a\u00e9\u20ac\U0001F3AC";
  const std::pair<std::size_t, std::string> cases[] = {
      {0, ""},
      {1, "a"},
      {2, "a"},  // inside "é"
      {3, "a\u00e9"},
      {4, "a\u00e9"},
      {5, "a\u00e9"},  // inside "€"
      {6, "a\u00e9\u20ac"},
      {9, "a\u00e9\u20ac"},  // the last byte of "🎬" is missing
      {10, text},
      {100, text},
  };
  for (const auto& [limit, expected] : cases) EXPECT_EQ(utf8::prefix_within(text, limit), expected) << limit;
}

TEST(Utf8Prefix, StrayContinuationBytesNeverMoveTheCutFurtherBack) {
  const std::string stray = "ab" + std::string(6, '\x80');
  EXPECT_EQ(utf8::prefix_within(stray, 7), stray.substr(0, 7));
}

TEST(WindowTitle, AHugeTitleReachesTheWindowSystemCutBetweenCharacters) {
  // 17 MiB, the size at which X refused it; four-byte characters behind one byte, so a cut at a
  // round number of bytes falls inside one.
  std::string block;
  for (int i = 0; i < 1024; ++i) block += "\U0001F3AC";
  std::string huge = "x";
  for (int i = 0; i < 17 * 256; ++i) huge += block;
  auto shown = platform::shown_title(huge);
  EXPECT_LE(shown.size(), platform::MAX_TITLE_BYTES);
  EXPECT_GT(shown.size(), platform::MAX_TITLE_BYTES - 4);
  EXPECT_TRUE(utf8::is_valid(shown));
  EXPECT_EQ(platform::shown_title("Room 4 \u2014 Vellumora"), "Room 4 \u2014 Vellumora");
}

}  // namespace
