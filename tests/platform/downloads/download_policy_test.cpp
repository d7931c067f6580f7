#include <gtest/gtest.h>

#include <string>

#include "platform/acl/page_admission.hpp"
#include "platform/downloads/download_policy.hpp"

namespace {

namespace downloads = platform::downloads;

TEST(DownloadPolicy, OnlyWhatAStudioDocumentAskedForIsSaved) {
  auto studio = platform::acl::compile_page_admission({"http://127.0.0.1:47900/*"});
  ASSERT_TRUE(studio);
  struct Case {
    std::string url;
    std::string referrer;
    bool in_frame;
    bool admitted;
  };
  const Case cases[] = {
      {"http://127.0.0.1:47900/files/cut.mp4", "http://127.0.0.1:47900/films", false, true},
      {"https://cdn.example/cut.mp4", "http://127.0.0.1:47900/", false, true},  // the referrer cut to the origin
      {"data:text/plain,notes", "http://127.0.0.1:47900/films", false, true},
      {"blob:http://127.0.0.1:47900/0b6c", "", false, true},  // a blob the studio made
      {"blob:http://127.0.0.1:47900/0b6c", "http://127.0.0.1:47900/films", false, true},
      {"http://127.0.0.1:47900/files/cut.mp4", "http://127.0.0.1:47900/films", true, true},  // a studio frame
      // No referrer: nothing says who asked.
      {"http://127.0.0.1:47900/files/cut.mp4", "", false, false},
      // A foreign document (a top page, or a frame inside the studio page) asked.
      {"http://127.0.0.1:47900/files/cut.mp4", "http://localhost:47900/ad", false, false},
      {"data:application/x-desktop,x", "http://localhost:47900/ad", false, false},
      {"data:application/x-desktop,x", "", false, false},  // nothing says who wrote it
      {"http://127.0.0.1:47900/files/cut.mp4", "http://127.0.0.1:47901/", false, false},  // another port
      {"http://127.0.0.1:47900/files/cut.mp4", "not a url", false, false},
      // A blob another origin made.
      {"blob:http://localhost:47900/0b6c", "http://127.0.0.1:47900/films", false, false},
      {"blob:http://localhost:47900/0b6c", "", false, false},
      {"blob:http://127.0.0.1:47900/0b6c", "http://localhost:47900/ad", false, false},
      // A frame the studio page holds, whose own page is an attachment of another site.
      {"http://localhost:47900/ad.desktop", "http://127.0.0.1:47900/films", true, false},
      {"data:application/octet-stream,x", "http://127.0.0.1:47900/films", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(downloads::download_admitted(*studio, {c.url, c.referrer, c.in_frame}), c.admitted)
        << c.url << " from " << c.referrer << (c.in_frame ? " in a frame" : "");
}

}  // namespace
