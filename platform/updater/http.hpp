#pragma once
// Fetching over https (libsoup, system trust store), synchronously on the calling thread: each
// call runs its own main context, so it may run on any worker thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"
#include "platform/updater/package_file.hpp"

namespace platform::updater {

// What one transfer may take: its body's size, and its whole time from the request to the last
// byte (a server that trickles a byte now and then never trips the stall timeout).
struct TransferLimits {
  std::uint64_t max_bytes;
  std::chrono::milliseconds deadline;
};
inline constexpr TransferLimits MANIFEST_LIMITS{std::uint64_t{1} << 20, std::chrono::minutes(1)};
inline constexpr TransferLimits PACKAGE_LIMITS{std::uint64_t{1} << 30, std::chrono::minutes(30)};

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

// The body of a 200 answer.
Result<std::string> fetch_manifest(std::string_view url, const Cancellation* cancel = nullptr,
                                   const TransferLimits& limits = MANIFEST_LIMITS);

// Streams the body of a 200 answer into `file`; memory holds one read's worth at a time.
// `finished` is called only when the whole body arrived.
Result<void> download_package(std::string_view url, PackageFile& file, const DownloadProgress& progress,
                              const Cancellation* cancel = nullptr, const TransferLimits& limits = PACKAGE_LIMITS);

}  // namespace platform::updater
