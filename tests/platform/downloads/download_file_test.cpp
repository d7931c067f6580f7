/*
 * Tests claim_download_file against a fresh temporary folder for each test: SetUp makes a unique
 * directory with mkdtemp and TearDown removes it with everything below it. A claim creates the
 * target folder when it is missing, returns the first name not already present (numbering later
 * ones) and creates an empty file there. It leaves existing files, links and link targets
 * untouched. Concurrent callers each get a distinct file, and a claim fails once every numbered
 * name up to MAX_NUMBERED_NAMES is taken or the folder cannot be made.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "platform/downloads/download_file.hpp"

namespace {

namespace downloads = platform::downloads;
namespace fs = std::filesystem;

class DownloadFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the string's buffer must be writable;
    // afterwards templ holds the name of the directory it created.
    std::string templ = (fs::temp_directory_path() / "vlm-downloads-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root_ = templ;
  }
  void TearDown() override { fs::remove_all(root_); }

  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode, so the bytes come back unchanged for comparison.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root_;
};

TEST_F(DownloadFolder, TakesTheFirstFreeNameAndLeavesWhatIsThereAlone) {
  fs::path folder = root_ / "Downloads";
  auto first = downloads::claim_download_file(folder, "report.txt");  // the folder is made
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(*first, (folder / "report.txt").string());
  // Gives the first claimed file content, so the later check can show it was neither truncated nor
  // replaced.
  std::ofstream(*first) << "the user's own";

  // A link planted at the next name, dangling or not, is skipped and never followed.
  fs::create_symlink(root_ / "outside.txt", folder / "report (1).txt");
  std::ofstream(root_ / "elsewhere.txt") << "untouched";
  fs::create_symlink(root_ / "elsewhere.txt", folder / "report (2).txt");
  auto next = downloads::claim_download_file(folder, "report.txt");
  ASSERT_TRUE(next) << next.error().message;
  // Names (1) and (2) are held by links, one of them dangling, so the first free number is 3; a
  // dangling link still counts as taken.
  EXPECT_EQ(*next, (folder / "report (3).txt").string());
  // A new claim is an empty file, so a zero size shows nothing was reached through a link.
  EXPECT_EQ(fs::file_size(*next), 0u);
  EXPECT_EQ(read(folder / "report.txt"), "the user's own");
  // outside.txt would exist had the dangling link at (1) been written through.
  EXPECT_FALSE(fs::exists(root_ / "outside.txt"));
  EXPECT_EQ(read(root_ / "elsewhere.txt"), "untouched");
}

TEST_F(DownloadFolder, DownloadsClaimingOneNameAtOnceEachGetTheirOwnFile) {
  constexpr int THREADS = 8;
  constexpr int EACH = 20;
  std::vector<std::vector<std::string>> claimed(THREADS);
  std::vector<std::thread> threads;
  // Eight threads claim the same name twenty times each, racing on the same numbered candidates.
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < EACH; ++i)
        if (auto path = downloads::claim_download_file(root_, "clip.mp4")) claimed[t].push_back(*path);
    });
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (const auto& list : claimed) distinct.insert(list.begin(), list.end());
  // The set drops duplicates, so any path handed out twice, or any failed claim, leaves fewer than
  // 8 * 20 = 160 entries.
  EXPECT_EQ(distinct.size(), std::size_t{THREADS * EACH});
}

TEST_F(DownloadFolder, FailsWhenEveryNameIsTakenOrTheFolderCannotBeMade) {
  // With n = 0 standing for the plain name, this creates "a" and "a (1)" through "a
  // (MAX_NUMBERED_NAMES)", so every candidate is taken and the claim must fail.
  for (unsigned n = 0; n <= downloads::MAX_NUMBERED_NAMES; ++n)
    std::ofstream(root_ / (n ? "a (" + std::to_string(n) + ")" : std::string("a")));
  EXPECT_FALSE(downloads::claim_download_file(root_, "a"));
  std::ofstream(root_ / "file") << "x";
  // The parent "file" is a regular file, so no folder can be created beneath it.
  auto under_file = downloads::claim_download_file(root_ / "file" / "Downloads", "a");
  ASSERT_FALSE(under_file);
  EXPECT_NE(under_file.error().message.find("cannot be made"), std::string::npos) << under_file.error().message;
}

}  // namespace
