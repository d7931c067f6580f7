#pragma once
// Claims a free name for a download in its folder.
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace platform::downloads {

inline constexpr unsigned MAX_NUMBERED_NAMES = 999;

// Creates `folder` if it is missing, then creates an empty file under the first of
// numbered_name(name, 0, 1, ...) that nothing holds, and answers its path. Each try creates the
// file exclusively, so an existing file, a link planted at the name or a download claiming the
// same name at the same moment is never opened: the next number is tried. `name` is one plain
// name (safe_download_name).
Result<std::string> claim_download_file(const std::string& folder, std::string_view name);

}  // namespace platform::downloads
