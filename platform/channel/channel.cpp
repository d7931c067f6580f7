// The command channel: every page message passes the invoke key and the access check, by the
// URL of the document that sent it, before anything reads its arguments; then it reaches a plugin
// command or the program's dispatcher. Every message gets exactly one answer, on the main thread.
#include <atomic>
#include <exception>

#include "platform/acl/access_check.hpp"
#include "platform/channel/channel.hpp"
#include "platform/app/state.hpp"
#include "platform/ipc/page_json.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/url/url.hpp"

namespace platform {
namespace {

// Arguments this large are read on the blocking pool, so the window keeps answering meanwhile.
constexpr std::size_t MAIN_THREAD_READ_LIMIT = 256 * 1024;

// The one answer of a page message, whoever gives it and from whichever thread. Dropped without
// an answer, it answers for the handler that dropped it.
struct OnceReply {
  PageReply reply;
  std::weak_ptr<AppState> app;
  std::string command;
  std::atomic<bool> sent{false};

  OnceReply(PageReply r, std::weak_ptr<AppState> a, std::string c)
      : reply(std::move(r)), app(std::move(a)), command(std::move(c)) {}
  OnceReply(const OnceReply&) = delete;
  OnceReply& operator=(const OnceReply&) = delete;
  ~OnceReply() { refuse("command " + command + " ended without an answer"); }

  // `answer` is the whole envelope, "[true,<value>]" or "[false,<value>]".
  void send(std::string answer) {
    if (sent.exchange(true)) return;
    auto state = app.lock();
    if (!state) return;  // the application is gone; so is the page
    if (std::this_thread::get_id() == state->main_thread) {
      reply(std::move(answer));
      return;
    }
    state->backend->post([reply = std::move(reply), answer = std::move(answer)]() mutable { reply(std::move(answer)); });
  }
  void send(bool ok, std::string_view json_text) {
    std::string answer;
    answer.reserve(json_text.size() + 8);
    answer += ok ? "[true," : "[false,";
    answer += json_text;
    answer += ']';
    send(std::move(answer));
  }
  void refuse(std::string_view message) { send(false, Json(message).dump()); }
  // The value is written once, straight into the envelope.
  void answer(const CommandResult& result) {
    if (!result) return refuse(result.error().message);
    std::string text = "[true,";
    append_json(text, *result);
    text += ']';
    send(std::move(text));
  }
};

struct Target {
  std::optional<std::string> plugin;
  std::string command;
};

Target split_command(const std::string& cmd) {
  static constexpr std::string_view PREFIX = "plugin:";
  if (cmd.starts_with(PREFIX)) {
    auto bar = cmd.find('|', PREFIX.size());
    if (bar != std::string::npos) return {cmd.substr(PREFIX.size(), bar - PREFIX.size()), cmd.substr(bar + 1)};
  }
  return {std::nullopt, cmd};
}

struct Admitted {
  std::string full_name;
  Target target;
  std::string webview;
  std::shared_ptr<const acl::Admitted> access;
  Json headers = Json::object();
};

// A command that throws has failed, and the page hears why. Called from a catch handler.
void refuse_thrown(OnceReply& once, const std::string& command) {
  try {
    throw;
  } catch (const std::exception& e) {
    once.refuse("command " + command + " failed: " + e.what());
  } catch (...) {
    once.refuse("command " + command + " failed");
  }
}

runtime::Task<void> answer_when_done(CommandTask task, std::shared_ptr<OnceReply> once, std::string command) {
  try {
    once->answer(co_await std::move(task));
  } catch (...) {
    refuse_thrown(*once, command);
  }
}

void run_plugin_command(AppState& app, Admitted& call, InvokeBody body, const std::shared_ptr<OnceReply>& once) {
  const Plugin* plugin = app.find_plugin(*call.target.plugin);
  const PluginCommand* command = nullptr;
  if (plugin) {
    if (auto it = plugin->commands.find(call.target.command); it != plugin->commands.end()) command = &it->second;
  }
  if (command == nullptr) return once->refuse("Command " + call.target.command + " not found");
  CommandCall request;
  request.name = std::move(call.target.command);
  request.body = std::move(body);
  request.headers = std::move(call.headers);
  request.webview_label = std::move(call.webview);
  request.identifier = app.config.settings.identifier;
  request.context = app.context();
  request.access = std::move(call.access);
  CommandOutcome outcome = (*command)(std::move(request));
  if (auto* result = std::get_if<CommandResult>(&outcome)) return once->answer(*result);
  runtime::spawn_detached(answer_when_done(std::get<CommandTask>(std::move(outcome)), once, call.full_name));
}

void dispatch(AppState& app, Admitted call, InvokeBody body, const std::shared_ptr<OnceReply>& once) {
  try {
    if (call.target.plugin) return run_plugin_command(app, call, std::move(body), once);
    CommandRequest request;
    request.name = std::move(call.target.command);
    request.body = std::move(body);
    request.headers = std::move(call.headers);
    request.webview = WebviewHandle(app.shared(), std::move(call.webview));
    request.reply = CommandReply([once](bool ok, std::string text) { once->send(ok, text); });
    request.access = std::move(call.access);
    if (!app.dispatcher(std::move(request))) once->refuse("Command " + call.full_name + " not found");
  } catch (...) {
    refuse_thrown(*once, call.full_name);
  }
}

Result<InvokeBody> body_of(PageData data) {
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&data)) return InvokeBody(std::move(*bytes));
  const std::string& text = std::get<std::string>(data);
  if (text.empty()) return InvokeBody(Json::object());
  auto args = read_page_json(text);
  if (!args) return std::unexpected(args.error());
  return InvokeBody(std::move(*args));
}

// Reads (and parses) the payload on the blocking pool; the handler still runs on the main thread.
void read_off_main_thread(AppState& app, Admitted admitted, std::move_only_function<Result<PageData>()> read,
                          const std::shared_ptr<OnceReply>& once) {
  (void)runtime::spawn_blocking([weak = app.self, admitted = std::move(admitted), read = std::move(read), once]() mutable {
    auto data = read();
    Result<InvokeBody> body = data ? body_of(std::move(*data)) : std::unexpected(data.error());
    auto state = weak.lock();
    if (!state) return;
    if (!body) return once->refuse(body.error().message);
    state->backend->post([weak, admitted = std::move(admitted), body = std::move(*body), once]() mutable {
      if (auto live = weak.lock()) dispatch(*live, std::move(admitted), std::move(body), once);
    });
  });
}

}  // namespace

void on_page_message(AppState& app, PageMessage message, PageReply page_reply) {
  auto once = std::make_shared<OnceReply>(std::move(page_reply), app.self, message.command);

  // Only the command bridge of an admitted document holds this launch's key.
  if (message.key.empty() || message.key != app.invoke_key)
    return once->refuse("page message without this application's invoke key");
  if (message.command.empty()) return once->refuse("page message without a command name");

  if (app.last_document.text != message.document_url || app.last_document.text.empty()) {
    auto parsed = url::parse(message.document_url);
    app.last_document = {message.document_url, parsed ? std::optional<url::Url>(std::move(*parsed)) : std::nullopt};
  }
  const url::Url* page = app.last_document.parsed ? &*app.last_document.parsed : nullptr;
  Target target = split_command(message.command);
  acl::CallContext call{message.command, page != nullptr && is_local_page(*page), page, message.window,
                        message.webview};
  auto access = acl::check_access(app.config.access.table, call);
  if (!access) return once->refuse(access.error().message);

  Admitted admitted{std::move(message.command), std::move(target), std::move(message.webview),
                    std::make_shared<const acl::Admitted>(std::move(*access)), Json::object()};

  if (!message.headers.empty()) {
    auto headers = read_page_json(message.headers);
    if (!headers) return once->refuse(headers.error().message);
    if (!headers->is_object()) return once->refuse("page message headers are not an object");
    admitted.headers = std::move(*headers);
  }
  if (auto* deferred = std::get_if<DeferredPayload>(&message.payload))
    return read_off_main_thread(app, std::move(admitted), std::move(deferred->read), once);
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&message.payload))
    return dispatch(app, std::move(admitted), InvokeBody(std::move(*bytes)), once);
  std::string& text = std::get<std::string>(message.payload);
  if (text.size() > MAIN_THREAD_READ_LIMIT)
    return read_off_main_thread(
        app, std::move(admitted), [text = std::move(text)]() mutable -> Result<PageData> { return std::move(text); },
        once);
  auto body = body_of(std::move(text));
  if (!body) return once->refuse(body.error().message);
  dispatch(app, std::move(admitted), std::move(*body), once);
}

}  // namespace platform
