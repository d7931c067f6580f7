#pragma once
// One page command as a handler receives it, and the one-shot reply that answers it.
#include <cstdint>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/app/handle.hpp"
#include "platform/core/error.hpp"
#include "platform/core/json.hpp"

namespace platform::acl {
struct Admitted;
}

namespace platform {

// JSON arguments, or the raw byte payload of an ArrayBuffer / Uint8Array.
using InvokeBody = std::variant<Json, std::vector<std::uint8_t>>;

// Answers one command exactly once, from any thread; the channel carries the answer to the main
// thread before it touches the web view. Answers travel as JSON text, so a value whose member
// order matters can be sent as written. Dropping an unanswered reply sends nothing.
class CommandReply {
 public:
  using Sink = std::function<void(bool ok, std::string json_text)>;

  CommandReply() = default;
  explicit CommandReply(Sink sink) : sink_(std::move(sink)) {}
  CommandReply(CommandReply&&) noexcept = default;
  CommandReply& operator=(CommandReply&&) noexcept = default;
  CommandReply(const CommandReply&) = delete;
  CommandReply& operator=(const CommandReply&) = delete;

  void resolve(const Json& value) { send(true, dump(value)); }
  void reject(const Json& value) { send(false, dump(value)); }
  // `json_text` must be one well-formed JSON value.
  void resolve_raw(std::string json_text) { send(true, std::move(json_text)); }
  bool answered() const { return !sink_; }

 private:
  static std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  void send(bool ok, std::string json_text) {
    if (auto sink = std::exchange(sink_, nullptr)) sink(ok, std::move(json_text));
  }
  Sink sink_;
};

struct CommandRequest {
  std::string name;
  InvokeBody body;
  WebviewHandle webview;  // the calling web view; its app() is the ApplicationHandle
  CommandReply reply;
  std::shared_ptr<const acl::Admitted> access;  // the grants that admitted the call
  // Named arguments that travel beside a raw byte payload (an object; empty for JSON arguments).
  Json headers = Json::object();
};

// The channel's named-argument access: the value under `key` of the JSON arguments, or none
// when the key is absent or the arguments are not an object. A raw byte payload has no keys:
// the error text is "command <command> expected a value for key <key> but the IPC call used a
// bytes payload".
Result<const Json*> find_argument(std::string_view command, const InvokeBody& body,
                                  std::string_view key);

// The same for an argument that must be given (JSON null counts as given): absent, the error
// text is "command <command> missing required key <key>".
Result<const Json*> require_argument(std::string_view command, const InvokeBody& body,
                                     std::string_view key);

// "invalid args `<key>` for command `<command>`: <description>"
std::string invalid_args(std::string_view key, std::string_view command,
                         std::string_view description);

// Optional named arguments by the channel's rules: none when the key is absent, JSON null, or
// the arguments are not an object. A failure's message is the whole answer for the page,
// "invalid args `<key>` for command `<command>`: …"; the unsigned integer is expected as "u64".
Result<std::optional<std::string>> read_text_argument(std::string_view command, const InvokeBody& body,
                                                      std::string_view key);
Result<std::optional<std::uint64_t>> read_unsigned_argument(std::string_view command,
                                                            const InvokeBody& body, std::string_view key);

}  // namespace platform
