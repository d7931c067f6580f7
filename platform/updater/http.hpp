#pragma once
// Fetching over https (libsoup, system trust store), synchronously on the calling thread: each
// call runs its own main context, so it may run on any worker thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::updater {

inline constexpr std::size_t MAX_MANIFEST_BYTES = 1 << 20;
inline constexpr std::size_t MAX_PACKAGE_BYTES = std::size_t{1} << 30;

// Lets another thread stop a transfer; the transfer then fails with "the download was cancelled".
class Cancellation {
 public:
  Cancellation();
  ~Cancellation();
  Cancellation(const Cancellation&) = delete;
  Cancellation& operator=(const Cancellation&) = delete;

  void cancel();  // from any thread
  bool cancelled() const;
  void* native() const { return cancellable_; }  // the GCancellable

 private:
  void* cancellable_;
};

struct DownloadProgress {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::size_t chunk_length)> chunk;
  std::function<void()> finished;
};

// The body of a 200 answer, at most MAX_MANIFEST_BYTES.
Result<std::string> fetch_manifest(std::string_view url, const Cancellation* cancel = nullptr);

// The body of a 200 answer, at most MAX_PACKAGE_BYTES, kept in memory only: on failure nothing
// of it remains. `finished` is called only when the whole body arrived.
Result<std::vector<std::uint8_t>> download_package(std::string_view url, const DownloadProgress& progress,
                                                   const Cancellation* cancel = nullptr);

}  // namespace platform::updater
