#pragma once
// The updater's steps as a caller (the updater plugin) runs them, each on a worker thread:
//   check_for_update → download_update → install_package, both into running_installation().
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/updater/http.hpp"
#include "platform/updater/install.hpp"
#include "platform/updater/manifest.hpp"
#include "platform/updater/minisign.hpp"

namespace platform::updater {

// Fetches the manifest at `endpoint`; none when it offers nothing newer for this platform.
Result<std::optional<Update>> check_for_update(std::string_view endpoint, std::string_view current_version,
                                               const Cancellation* cancel = nullptr);

// Downloads the update's package beside `installation` (on its disk, not in memory) and verifies
// it against `pubkey_setting` (the base64 text of the minisign public-key file). Refuses an
// installation that is not the user's before a byte is fetched, and clears what earlier
// installs left there. Nothing is kept unless the signature holds.
Result<VerifiedPackage> download_update(const Update& update, std::string_view pubkey_setting,
                                        const std::filesystem::path& installation, const DownloadProgress& progress,
                                        const Cancellation* cancel = nullptr,
                                        const TransferLimits& limits = PACKAGE_LIMITS);

}  // namespace platform::updater
