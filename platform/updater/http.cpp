/*
 * Performs one blocking GET per call on its own thread-default main context and libsoup session.
 * Redirects are followed by hand, so each hop's address is checked again, and the body is streamed
 * through a callback. A Stopper joins the caller's Cancellation with a watchdog thread that
 * cancels at the deadline. The send and every read use its cancellable, so either one ends the
 * transfer as a cancelled I/O error. fetch_manifest gathers the body into a string;
 * download_package appends it to a PackageFile and reports progress.
 */
#include "platform/updater/http.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/glib/owned.hpp"
#include "platform/updater/address.hpp"

namespace platform::updater {
namespace {

using glib::Owned;

constexpr int MAX_REDIRECTS = 5;
// Seconds without a byte before a transfer is given up; TransferLimits bounds the whole of it.
constexpr guint STALL_TIMEOUT = 60;

// The calling thread's own main context and session, for the length of one call.
class Session {
 public:
  // The context is pushed before the session is made, so the session runs on this thread's
  // context.
  Session() : context_(g_main_context_new()) {
    g_main_context_push_thread_default(context_.get());
    session_.reset(soup_session_new_with_options("timeout", STALL_TIMEOUT, "user-agent", "Vellumora updater",
                                                 nullptr));
    // The signature covers the bytes as published, so nothing may decode them on the way.
    soup_session_remove_feature_by_type(session_.get(), SOUP_TYPE_CONTENT_DECODER);
  }
  ~Session() {
    // The session is dropped while its context is still the thread default, and only then is the
    // context popped.
    session_.reset();
    g_main_context_pop_thread_default(context_.get());
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  SoupSession* get() const { return session_.get(); }

 private:
  Owned<GMainContext> context_;
  Owned<SoupSession> session_;
};

// Stops one transfer: when the caller cancels, or when its deadline passes.
class Stopper {
 public:
  Stopper(const Cancellation* outer, std::chrono::milliseconds deadline)
      : cancellable_(g_cancellable_new()), outer_(outer ? static_cast<GCancellable*>(outer->native()) : nullptr) {
    // The outer cancellable, when given, forwards its cancel to the inner one, so only one
    // cancellable is handed to libsoup.
    if (outer_)
      handler_ = g_cancellable_connect(outer_, G_CALLBACK(+[](GCancellable*, gpointer inner) {
                                          g_cancellable_cancel(static_cast<GCancellable*>(inner));
                                        }),
                                        cancellable_.get(), nullptr);
    watchdog_ = std::thread([this, deadline] {
      std::unique_lock lock(mutex_);
      // The predicate wait returns false only when the deadline passed with `done_` still unset.
      // `expired_` then records that the cancel came from the clock.
      if (!ended_.wait_for(lock, deadline, [this] { return done_; })) {
        expired_ = true;
        g_cancellable_cancel(cancellable_.get());
      }
    });
  }
  // `done_` is set under the lock before the notify, so the watchdog sees it whether it is already
  // waiting or not yet. The join keeps `this` alive for the thread. The disconnect stops the outer
  // cancellable from reaching the inner one after it is freed.
  ~Stopper() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    ended_.notify_one();
    watchdog_.join();
    if (outer_) g_cancellable_disconnect(outer_, handler_);
  }
  Stopper(const Stopper&) = delete;
  Stopper& operator=(const Stopper&) = delete;

  GCancellable* get() const { return cancellable_.get(); }
  bool expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  Owned<GCancellable> cancellable_;
  GCancellable* outer_;
  gulong handler_ = 0;
  std::mutex mutex_;
  std::condition_variable ended_;
  bool done_ = false, expired_ = false;
  std::thread watchdog_;
};

// 60000 ms gives "60 seconds", 1000 gives "1 second", and 1500 gives "1500 ms".
std::string duration_text(std::chrono::milliseconds time) {
  const auto ms = time.count();
  if (ms % 1000 != 0) return std::to_string(ms) + " ms";
  return ms == 1000 ? "1 second" : std::to_string(ms / 1000) + " seconds";
}

bool is_redirect(guint status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

using OnStart = std::function<void(std::optional<std::uint64_t>)>;
using OnChunk = std::function<Result<void>(std::span<const std::uint8_t>)>;

// GETs `url` (following up to MAX_REDIRECTS redirects, each checked like the first address)
// and hands the body of a 200 answer over chunk by chunk.
Result<void> transfer(std::string_view url, std::string_view what, const TransferLimits& limits,
                      const Cancellation* cancel, const OnStart& on_start, const OnChunk& on_chunk) {
  auto address = check_update_address(url, what);
  if (!address) return std::unexpected(address.error());
  const std::uint64_t limit = limits.max_bytes;
  // The deadline clock starts here and covers every redirect hop and the whole body. The Stopper
  // is declared before the session, so it outlives it.
  Stopper stopper(cancel, limits.deadline);
  // A cancel reads as a timeout when the watchdog fired, and as the caller's cancel otherwise.
  // Other errors name the address being fetched at that moment.
  const auto io_error = [&](const GError* e, std::string_view prefix) {
    if (g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      if (stopper.expired())
        return fail("the update server did not send " + *address + " within " + duration_text(limits.deadline),
                    "updater");
      return fail("the download was cancelled", "updater");
    }
    return fail(std::string(prefix) + *address + ": " + e->message, "updater");
  };
  GCancellable* cancellable = stopper.get();
  Session session;
  Owned<SoupMessage> message;
  Owned<GInputStream> body;
  // A redirect is followed at hops 0 to 4 and refused at hop 5, so at most five redirects are
  // followed, in six requests.
  for (int hop = 0;; ++hop) {
    message.reset(soup_message_new("GET", address->c_str()));
    if (!message) return fail(std::string(what) + " cannot be requested: \"" + *address + "\"", "updater");
    // libsoup must not follow redirects itself, or the next address would skip
    // check_update_address.
    soup_message_set_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    GError* raw_error = nullptr;
    body.reset(soup_session_send(session.get(), message.get(), cancellable, &raw_error));
    Owned<GError> error(raw_error);
    if (error) return io_error(error.get(), "the update server cannot be reached at ");
    const guint status = soup_message_get_status(message.get());
    // Only 200 counts as success; any other status, another 2xx included, ends in a failure below.
    if (status == SOUP_STATUS_OK) break;
    const char* location =
        soup_message_headers_get_one(soup_message_get_response_headers(message.get()), "Location");
    // The call fails on a status that is not a redirect, on a redirect without Location, or once
    // the hop limit is reached.
    if (!is_redirect(status) || !location || hop == MAX_REDIRECTS) {
      const char* reason = soup_message_get_reason_phrase(message.get());
      return fail("the update server answered " + std::to_string(status) + (reason && *reason ? " " : "") +
                      (reason ? reason : "") + " for " + *address,
                  "updater");
    }
    g_input_stream_close(body.get(), nullptr, nullptr);
    // Location is resolved against the current request's URI. When that fails, the raw header text
    // is what gets checked.
    Owned<GUri> next(g_uri_parse_relative(soup_message_get_uri(message.get()), location,
                                          static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), nullptr));
    std::string next_text = location;
    if (next) next_text = Owned<char>(g_uri_to_string(next.get())).get();
    address = check_update_address(next_text, "the address the update server redirected to");
    if (!address) return std::unexpected(address.error());
  }

  SoupMessageHeaders* headers = soup_message_get_response_headers(message.get());
  std::optional<std::uint64_t> length;
  // The length is known only with Content-Length framing; a chunked body leaves it empty, and only
  // the running total bounds it.
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH)
    length = static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
  const auto too_large = [&] {
    return fail(std::string(what) + " " + *address + " holds more than " + std::to_string(limit) + " bytes",
                "updater");
  };
  // A declared length over the limit fails before any byte is read or on_start is called.
  if (length && *length > limit) return too_large();
  if (on_start) on_start(length);

  std::vector<std::uint8_t> buffer(64 * 1024);
  std::uint64_t total = 0;
  for (;;) {
    GError* raw_error = nullptr;
    const gssize n = g_input_stream_read(body.get(), buffer.data(), buffer.size(), cancellable, &raw_error);
    Owned<GError> error(raw_error);
    if (n < 0) return io_error(error.get(), "the transfer broke off at ");
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    // The limit is checked before the chunk is handed on, so no byte past it reaches on_chunk.
    if (total > limit) return too_large();
    if (auto kept = on_chunk({buffer.data(), static_cast<std::size_t>(n)}); !kept) return kept;
  }
  // A body shorter than its declared Content-Length fails, even though every chunk was already
  // delivered.
  if (length && total != *length)
    return fail("the transfer of " + *address + " broke off after " + std::to_string(total) + " of " +
                    std::to_string(*length) + " bytes",
                "updater");
  g_input_stream_close(body.get(), nullptr, nullptr);
  return {};
}

}  // namespace

Cancellation::Cancellation() : cancellable_(g_cancellable_new()) {}
Cancellation::~Cancellation() { g_object_unref(cancellable_); }
// Cancelling wakes a send or read that is blocked on the linked Stopper cancellable.
void Cancellation::cancel() { g_cancellable_cancel(static_cast<GCancellable*>(cancellable_)); }
bool Cancellation::cancelled() const { return g_cancellable_is_cancelled(static_cast<GCancellable*>(cancellable_)); }

Result<std::string> fetch_manifest(std::string_view url, const Cancellation* cancel, const TransferLimits& limits) {
  std::string text;
  // There is no on_start, so the manifest's declared length is only checked against the limit.
  auto done = transfer(url, "the update manifest address", limits, cancel, nullptr,
                       [&](std::span<const std::uint8_t> chunk) -> Result<void> {
                         text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
                         return {};
                       });
  if (!done) return std::unexpected(done.error());
  return text;
}

Result<void> download_package(std::string_view url, PackageFile& file, const DownloadProgress& progress,
                              const Cancellation* cancel, const TransferLimits& limits) {
  // `started` runs only after a 200 answer whose declared length fits the limit.
  auto done = transfer(url, "the update package address", limits, cancel, progress.started,
                       [&](std::span<const std::uint8_t> chunk) -> Result<void> {
                         if (auto kept = file.append(chunk); !kept) return kept;
                         if (progress.chunk) progress.chunk(chunk.size());
                         return {};
                       });
  if (!done) return done;
  // `finished` runs only after a successful transfer, which includes the length check.
  if (progress.finished) progress.finished();
  return {};
}

}  // namespace platform::updater
