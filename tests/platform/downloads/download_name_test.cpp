/*
 * Tests the two name helpers for downloads. safe_download_name turns any suggested name into one
 * visible file name, and numbered_name inserts a counter before the extension. Path separators,
 * control characters and invisible format characters become underscores, and leading and trailing
 * dots and spaces are stripped. A name left empty becomes "download" and invalid UTF-8 becomes
 * U+FFFD. Over-long names are cut to MAX_NAME_BYTES at a character boundary while the extension is
 * kept.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/utf8.hpp"
#include "platform/downloads/download_name.hpp"

namespace {

namespace downloads = platform::downloads;

TEST(DownloadName, IsOnePlainVisibleNameWhateverWasSuggested) {
  const std::pair<std::string, std::string> cases[] = {
      {"report.pdf", "report.pdf"},
      {"Room 4 \u2014 cut.mp4", "Room 4 \u2014 cut.mp4"},
      {"../../.bashrc", "_.._.bashrc"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\\b.txt", "a_b.txt"},
      {".desktop", "desktop"},
      {"...", "download"},
      {"", "download"},
      {"  . report.txt. ", "report.txt"},
      {"line\nbreak\t.txt", "line_break_.txt"},
      {"invoice\u202Efdp.sh", "invoice_fdp.sh"},  // would show as "invoicehs.pdf"
      {"zero\u200Bwidth.txt", "zero_width.txt"},
      {"caf\xE9.txt", "caf\uFFFD.txt"},
  };
  for (const auto& [suggested, expected] : cases) EXPECT_EQ(downloads::safe_download_name(suggested), expected) << suggested;
  // A string_view with an explicit length of 7 is needed to carry the embedded NUL into the call;
  // the NUL becomes an underscore.
  EXPECT_EQ(downloads::safe_download_name(std::string_view("nul\0.sh", 7)), "nul_.sh");
}

TEST(DownloadName, ALongNameIsShortenedBeforeItsExtensionBetweenCharacters) {
  std::string stem;
  // Each é is two bytes in UTF-8, so the 600-byte stem must be cut, and a cut after an odd number
  // of bytes would split a character.
  for (int i = 0; i < 300; ++i) stem += "\u00e9";
  for (const std::string& extension : {std::string(".pdf"), std::string(".tar.gz")}) {
    std::string name = downloads::safe_download_name(stem + extension);
    EXPECT_LE(name.size(), downloads::MAX_NAME_BYTES);
    // Ending in é plus the full extension shows that both the single .pdf and the double .tar.gz
    // survive the cut whole.
    EXPECT_TRUE(name.ends_with("\u00e9" + extension)) << name;
    EXPECT_TRUE(platform::utf8::is_valid(name));
  }
  // An "extension" that is most of the name is not kept whole.
  std::string odd = downloads::safe_download_name("a." + std::string(400, 'x'));
  // With 400 x's after the dot, the tail is cut like a stem: "a." stays and x's fill the rest up
  // to MAX_NAME_BYTES.
  EXPECT_EQ(odd, "a." + std::string(downloads::MAX_NAME_BYTES - 2, 'x'));
}

TEST(DownloadName, NumbersGoBeforeTheExtension) {
  // Number 0 leaves the name as it is. A double extension such as .tar.gz, matched regardless of
  // case, stays together; otherwise only the last dot-part follows the number, as in a.b.c
  // becoming a.b (1).c.
  const std::tuple<std::string, unsigned, std::string> cases[] = {
      {"report.txt", 0, "report.txt"},
      {"report.txt", 1, "report (1).txt"},
      {"photo.JPG", 12, "photo (12).JPG"},
      {"README", 3, "README (3)"},
      {"archive.tar.gz", 2, "archive (2).tar.gz"},
      {"v1.2.tar.XZ", 1, "v1.2 (1).tar.XZ"},
      {"notes.backup.gz", 1, "notes.backup (1).gz"},  // "backup" is no archive format's extension
      {"data.gz", 1, "data (1).gz"},
      {"a.b.c", 1, "a.b (1).c"},
  };
  for (const auto& [name, n, expected] : cases) EXPECT_EQ(downloads::numbered_name(name, n), expected) << name << n;
}

}  // namespace
