#include "platform/updater/updater.hpp"

namespace platform::updater {

Result<std::optional<Update>> check_for_update(std::string_view endpoint, std::string_view current_version,
                                               const Cancellation* cancel) {
  auto text = fetch_manifest(endpoint, cancel);
  if (!text) return std::unexpected(text.error());
  return check_manifest(*text, current_version);
}

Result<VerifiedPackage> download_update(const Update& update, std::string_view pubkey_setting,
                                        const DownloadProgress& progress, const Cancellation* cancel) {
  // A bad key or signature fails before a byte is fetched.
  auto key = read_public_key_setting(pubkey_setting);
  if (!key) return std::unexpected(key.error());
  if (auto sig = read_signature(update.package.signature); !sig) return std::unexpected(sig.error());
  auto bytes = download_package(update.package.url, progress, cancel);
  if (!bytes) return std::unexpected(bytes.error());
  auto verified = verify_package(std::move(*bytes), update.package.signature, *key);
  if (!verified) return verified;
  // A validly signed package of another release (an older one, say) is not this update.
  if (const std::string expected = release_comment(update.version); verified->trusted_comment() != expected)
    return fail("update package is signed for another release: its trusted comment is \"" +
                    verified->trusted_comment() + "\", not \"" + expected + "\"",
                "updater");
  return verified;
}

}  // namespace platform::updater
