// The command channel: every page message passes the invoke key and the access check, by the
// URL of the document that sent it, before anything reads its arguments; then it reaches a plugin
// command or the program's dispatcher. Every message gets exactly one answer, on the main thread.
#include <atomic>
#include <deque>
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
  bool large = false;  // read off the main thread, and so freed off it too
  std::uint64_t document = 0;
};

// Frees what a handler lets go of on the blocking pool.
void free_on_pool(InvokeBody&& body, Json&& headers) {
  (void)runtime::spawn_blocking([body = std::move(body), headers = std::move(headers)]() mutable {
    InvokeBody gone_body = std::move(body);
    Json gone_headers = std::move(headers);
  });
}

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
  request.document = call.document;
  if (call.large) request.free_elsewhere = free_on_pool;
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
    if (call.large) request.free_elsewhere = free_on_pool;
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

// A message of a web view that waits for an earlier one still being read: handlers see the
// page's order, whatever the size of each message.
struct Queued {
  Admitted call;
  std::optional<Result<InvokeBody>> body;  // none while it is read
  std::shared_ptr<OnceReply> once;
};

}  // namespace

struct PageOrder {
  std::deque<std::shared_ptr<Queued>> waiting;
};

namespace {

// Hands the web view's messages to their handlers, from the first, for as long as they are read.
void run_ready(AppState& app, const std::string& webview) {
  auto it = app.page_order.find(webview);
  if (it == app.page_order.end()) return;
  std::shared_ptr<PageOrder> order = it->second;
  while (!order->waiting.empty() && order->waiting.front()->body) {
    std::shared_ptr<Queued> next = std::move(order->waiting.front());
    order->waiting.pop_front();
    if (!*next->body) {
      next->once->refuse(next->body->error().message);
      continue;
    }
    dispatch(app, std::move(next->call), std::move(**next->body), next->once);
  }
  // A handler may have sent more meanwhile; the entry goes only when nothing waits.
  if (order->waiting.empty()) {
    if (auto again = app.page_order.find(webview); again != app.page_order.end() && again->second == order)
      app.page_order.erase(again);
  }
}

void enqueue(AppState& app, std::shared_ptr<Queued> queued) {
  auto& order = app.page_order[queued->call.webview];
  if (!order) order = std::make_shared<PageOrder>();
  order->waiting.push_back(std::move(queued));
}

bool waits_behind_others(const AppState& app, const std::string& webview) { return app.page_order.contains(webview); }

using Reader = std::move_only_function<Result<PageData>()>;

Result<Json> read_headers_text(Result<PageData> text) {
  if (!text) return std::unexpected(text.error());
  auto* named = std::get_if<std::string>(&*text);
  if (!named) return fail("malformed page message");
  auto headers = read_page_json(*named);
  if (headers && !headers->is_object()) return fail("page message headers are not an object");
  return headers;
}

// Reads and parses the payload (and large headers) on the blocking pool; the handler still runs
// on the main thread, in the page's order.
void read_off_main_thread(AppState& app, Admitted admitted, Reader read, std::optional<Reader> read_headers,
                          const std::shared_ptr<OnceReply>& once) {
  admitted.large = true;
  std::string webview = admitted.webview;
  auto queued = std::make_shared<Queued>(Queued{std::move(admitted), std::nullopt, once});
  enqueue(app, queued);
  (void)runtime::spawn_blocking([weak = app.self, queued, webview = std::move(webview), read = std::move(read),
                                 read_headers = std::move(read_headers)]() mutable {
    auto data = read();
    Result<InvokeBody> body = data ? body_of(std::move(*data)) : std::unexpected(data.error());
    std::optional<Json> headers;
    if (body && read_headers) {
      auto parsed = read_headers_text((*read_headers)());
      if (parsed) headers = std::move(*parsed);
      else body = std::unexpected(parsed.error());
    }
    auto state = weak.lock();
    if (!state) return;
    state->backend->post([weak, queued, webview = std::move(webview), body = std::move(body),
                          headers = std::move(headers)]() mutable {
      auto live = weak.lock();
      if (!live) return;
      if (headers) queued->call.headers = std::move(*headers);
      queued->body = std::move(body);
      run_ready(*live, webview);
    });
  });
}

Reader reader_of(std::string text) {
  return [text = std::move(text)]() mutable -> Result<PageData> { return std::move(text); };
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
                    std::make_shared<const acl::Admitted>(std::move(*access)), Json::object(), false, message.document};

  // Large headers are read with the payload, off the main thread.
  std::optional<Reader> read_headers;
  if (auto* deferred = std::get_if<DeferredPayload>(&message.headers)) {
    read_headers = std::move(deferred->read);
  } else if (auto& named = std::get<std::string>(message.headers); named.size() > MAIN_THREAD_READ_LIMIT) {
    read_headers = reader_of(std::move(named));
  } else if (!named.empty()) {
    auto headers = read_headers_text(std::move(named));
    if (!headers) return once->refuse(headers.error().message);
    admitted.headers = std::move(*headers);
  }

  if (auto* deferred = std::get_if<DeferredPayload>(&message.payload))
    return read_off_main_thread(app, std::move(admitted), std::move(deferred->read), std::move(read_headers), once);
  if (auto* text = std::get_if<std::string>(&message.payload); text && text->size() > MAIN_THREAD_READ_LIMIT)
    return read_off_main_thread(app, std::move(admitted), reader_of(std::move(*text)), std::move(read_headers), once);
  if (read_headers) {
    Reader read = std::holds_alternative<std::string>(message.payload)
                      ? reader_of(std::move(std::get<std::string>(message.payload)))
                      : Reader([bytes = std::move(std::get<std::vector<std::uint8_t>>(message.payload))]() mutable
                                   -> Result<PageData> { return std::move(bytes); });
    return read_off_main_thread(app, std::move(admitted), std::move(read), std::move(read_headers), once);
  }

  // A small message is handled at once, unless an earlier one of its web view is still read.
  Result<InvokeBody> body = std::holds_alternative<std::string>(message.payload)
                                ? body_of(std::move(std::get<std::string>(message.payload)))
                                : Result<InvokeBody>(std::move(std::get<std::vector<std::uint8_t>>(message.payload)));
  if (!body) return once->refuse(body.error().message);
  if (waits_behind_others(app, admitted.webview)) {
    std::string webview = admitted.webview;
    enqueue(app, std::make_shared<Queued>(Queued{std::move(admitted), std::move(body), once}));
    return run_ready(app, webview);
  }
  dispatch(app, std::move(admitted), std::move(*body), once);
}

}  // namespace platform
