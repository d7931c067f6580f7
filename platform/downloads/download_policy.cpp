#include "platform/downloads/download_policy.hpp"

#include "platform/acl/page_admission.hpp"

namespace platform::downloads {

bool download_admitted(const acl::PageAdmission& studio, const DownloadStart& start) {
  // The engine sends no referrer for a blob: the origin in its URL is the document that made it.
  constexpr std::string_view BLOB = "blob:";
  bool blob = start.url.starts_with(BLOB);
  std::string_view content = blob ? start.url.substr(BLOB.size()) : start.url;
  if (blob && !studio.admits(content)) return false;
  // Nor for a data: URL, which tells nothing of its maker: without a referrer it stays refused.
  if (start.referrer.empty() ? !blob : !studio.admits(start.referrer)) return false;
  return !start.in_frame || studio.admits(content);
}

}  // namespace platform::downloads
