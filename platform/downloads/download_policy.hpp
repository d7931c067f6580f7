#pragma once
// Which downloads the shell lets happen: only those a studio document asked for. The engine
// names the asking document by the referrer it sends, which a page can shorten or drop but
// never point at another origin; a blob names the document that made it in its own URL.
#include <string_view>

namespace platform::acl {
struct PageAdmission;
}

namespace platform::downloads {

struct DownloadStart {
  std::string_view url;       // what is to be saved: an http(s), data: or blob: URL
  std::string_view referrer;  // the URL (or origin) of the document that asked; empty when none was sent
  bool in_frame = false;      // a frame's own navigation turned into the download
};

// The document that asked (for a blob: the one that made it) is a studio page, and a frame that
// saves what it was navigating to would have held a studio page itself. Anything else, a data:
// URL that comes without a referrer among it, is refused.
bool download_admitted(const acl::PageAdmission& studio, const DownloadStart& start);

}  // namespace platform::downloads
