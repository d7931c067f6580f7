/*
 * Runs the updater's steps in order. check_for_update fetches the manifest text and passes it with
 * the running version to check_manifest. download_update first checks the public key, the
 * signature text and the installation directory, then clears leftovers, all before any network
 * access. It then downloads into a PackageFile in the installation's parent directory, verifies
 * the signature, and requires the signed trusted comment to equal the one built from the update's
 * version. The first failing step ends the call and its error becomes the Result's error.
 */
#include "platform/updater/updater.hpp"

namespace platform::updater {

Result<std::optional<Update>> check_for_update(std::string_view endpoint, std::string_view current_version,
                                               const Cancellation* cancel) {
  auto text = fetch_manifest(endpoint, cancel);
  // A fetch or cancellation error is passed on unchanged.
  if (!text) return std::unexpected(text.error());
  return check_manifest(*text, current_version);
}

Result<VerifiedPackage> download_update(const Update& update, std::string_view pubkey_setting,
                                        const std::filesystem::path& installation, const DownloadProgress& progress,
                                        const Cancellation* cancel, const TransferLimits& limits) {
  // A bad key or signature, or an installation that cannot be replaced, fails before a byte is fetched.
  auto key = read_public_key_setting(pubkey_setting);
  if (!key) return std::unexpected(key.error());
  // The parsed signature is dropped here. This only checks that it reads; verify_package reads
  // update.package.signature again later.
  if (auto sig = read_signature(update.package.signature); !sig) return std::unexpected(sig.error());
  if (auto ok = check_replaceable(installation); !ok) return std::unexpected(ok.error());
  if (auto cleared = remove_leftovers(installation); !cleared) return std::unexpected(cleared.error());
  // Made absolute and normalized so parent_path names a real directory. For a relative path such
  // as "app", parent_path would otherwise be empty.
  auto file = PackageFile::create(std::filesystem::absolute(installation).lexically_normal().parent_path());
  if (!file) return std::unexpected(file.error());
  if (auto got = download_package(update.package.url, *file, progress, cancel, limits); !got)
    return std::unexpected(got.error());
  // The downloaded file is moved into verify_package, which owns it from here on.
  auto verified = verify_package(std::move(*file), update.package.signature, *key);
  // A failed verification is returned as it is.
  if (!verified) return verified;
  // A validly signed package of another release (an older one, say) is not this update.
  if (const std::string expected = release_comment(update.version); verified->trusted_comment() != expected)
    return fail("update package is signed for another release: its trusted comment is \"" +
                    verified->trusted_comment() + "\", not \"" + expected + "\"",
                "updater");
  return verified;
}

}  // namespace platform::updater
