// libFuzzer target: the signature-file and key readers never crash, and no input verifies a
// package without the secret key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/updater/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)platform::updater::read_public_key_file(text);
  (void)platform::updater::read_public_key_setting(text);
  if (auto sig = platform::updater::read_signature(text)) {
    // A fixed key whose secret half nobody has: nothing the fuzzer writes may pass.
    platform::updater::PublicKey key;
    key.key_id = sig->key_id;
    key.key.fill(0x5a);
    static const std::uint8_t package[] = {1, 2, 3};
    auto file = platform::updater::PackageFile::create("/tmp");
    if (!file || !file->append(package)) std::abort();
    if (platform::updater::verify_package(std::move(*file), text, key)) std::abort();
  }
  return 0;
}
