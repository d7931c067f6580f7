#pragma once
// One page command as its handler receives it. A plugin's or facility's command answers by
// returning its value (or a task that gives it later) and the channel answers the page; the
// program's dispatcher receives a request with the one-shot reply that answers it.
#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "platform/app/handle.hpp"
#include "platform/app/plugin_context.hpp"
#include "platform/core/error.hpp"
#include "platform/core/json.hpp"
#include "platform/ipc/arguments.hpp"
#include "platform/runtime/task.hpp"

namespace platform::acl {
struct Admitted;
}

namespace platform {

// What a command gives back: its value now, or a task that gives it. A failure's message is the
// rejection the page sees.
using CommandResult = Result<Json>;
using CommandTask = runtime::Task<CommandResult>;
using CommandOutcome = std::variant<CommandResult, CommandTask>;

// A plugin's or facility's command: its arguments, who called and under which grants, and what
// the plugin may use of the application. The grants refer into the application's permission
// table: a handler reads them while it runs, on the main thread, and hands on what it needs.
struct CommandCall : CommandArguments {
  std::string webview_label;  // the calling web view
  std::string identifier;     // the application's
  PluginContext context;
  std::shared_ptr<const acl::Admitted> access;
  std::uint64_t document = 0;  // the calling web view's document that sent it
};
using PluginCommand = std::function<CommandOutcome(CommandCall)>;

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
  static std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }
  void send(bool ok, std::string json_text) {
    if (auto sink = std::exchange(sink_, nullptr)) sink(ok, std::move(json_text));
  }
  Sink sink_;
};

// A command for the program's dispatcher.
struct CommandRequest : CommandArguments {
  WebviewHandle webview;  // the calling web view; its app() is the ApplicationHandle
  CommandReply reply;
  std::shared_ptr<const acl::Admitted> access;  // the grants that admitted the call
};

}  // namespace platform
