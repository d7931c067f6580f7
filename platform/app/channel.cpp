// The command channel: every page message passes the invoke key and the access check, then
// reaches a plugin command or the program's dispatcher. Every message gets exactly one answer,
// delivered on the main thread.
#include <atomic>
#include <exception>

#include "platform/acl/access_check.hpp"
#include "platform/app/state.hpp"
#include "platform/url/url.hpp"

namespace platform {
namespace {

// The one answer of a page message, whoever gives it and from whichever thread.
struct OnceReply {
  // Called at most once, on the main thread.
  PageReply reply;
  std::weak_ptr<AppState> app;
  std::atomic<bool> sent{false};

  void send(bool ok, std::string json_text) {
    // The exchange lets only the first caller through, from any thread; later calls do nothing.
    if (sent.exchange(true)) return;
    auto state = app.lock();
    if (!state) return;  // the application is gone; so is the page
    // On the main thread the reply goes out at once; otherwise it is posted there.
    if (std::this_thread::get_id() == state->main_thread) {
      reply(ok, std::move(json_text));
      return;
    }
    // The task carries its own copy of the reply, independent of this object.
    state->backend->post([reply = reply, ok, text = std::move(json_text)]() mutable {
      reply(ok, std::move(text));
    });
  }
  void refuse(std::string_view message) { send(false, Json(message).dump()); }
};

struct ParsedCommand {
  std::optional<std::string> plugin;
  std::string command;
};

// "plugin:fs|read" splits into plugin "fs" and command "read". Without the prefix or the '|', the
// whole name goes to the dispatcher.
ParsedCommand split_command(const std::string& cmd) {
  static constexpr std::string_view prefix = "plugin:";
  if (cmd.starts_with(prefix)) {
    auto bar = cmd.find('|', prefix.size());
    if (bar != std::string::npos)
      return {cmd.substr(prefix.size(), bar - prefix.size()), cmd.substr(bar + 1)};
  }
  return {std::nullopt, cmd};
}

// "bytes" wins over "args". Each byte must be an unsigned number up to 255, and a missing "args"
// becomes an empty object.
Result<InvokeBody> read_body(const Json& message) {
  if (auto bytes = message.find("bytes"); bytes != message.end()) {
    if (!bytes->is_array()) return fail("malformed byte payload", "ipc");
    std::vector<std::uint8_t> out;
    out.reserve(bytes->size());
    for (const auto& b : *bytes) {
      if (!b.is_number_unsigned() || b.get<std::uint64_t>() > 255)
        return fail("malformed byte payload", "ipc");
      out.push_back(b.get<std::uint8_t>());
    }
    return InvokeBody(std::move(out));
  }
  auto args = message.find("args");
  return InvokeBody(args == message.end() ? Json::object() : *args);
}

// A page URL that failed to parse is never local.
bool is_local(const url::Url* page) {
  return page != nullptr && page->scheme == LOCAL_SCHEME && page->hostname() == LOCAL_HOST;
}

}  // namespace

void on_page_message(AppState& app, PageMessage message, PageReply page_reply) {
  // Shared so the command's reply callback and the refusals here use the same once-only answer.
  auto once = std::make_shared<OnceReply>();
  once->reply = std::move(page_reply);
  once->app = app.self;

  // Parses without throwing; bad text yields a non-object and is refused.
  Json parsed = Json::parse(message.body, nullptr, false);
  if (!parsed.is_object()) return once->refuse("malformed page message");
  auto key = parsed.find("key");
  // Only the injected top-frame scripts know this launch's key.
  if (key == parsed.end() || !key->is_string() || key->get<std::string>() != app.invoke_key)
    return once->refuse("page message without this application's invoke key");
  auto cmd = parsed.find("cmd");
  if (cmd == parsed.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty())
    return once->refuse("page message without a command name");
  const std::string& full_name = cmd->get_ref<const std::string&>();
  auto body = read_body(parsed);
  if (!body) return once->refuse(body.error().message);

  auto page_url = url::parse(message.page_url);
  const url::Url* page = page_url ? &*page_url : nullptr;
  auto window = app.backend->window_of_webview(message.webview);
  if (!window) return once->refuse("the calling web view has no window");

  // Access is checked on the full name, prefix included, before any routing.
  acl::CallContext call{full_name, is_local(page), page, *window, message.webview};
  auto admitted = acl::check_access(app.config.access.table, call);
  if (!admitted) return once->refuse(admitted.error().message);

  ParsedCommand target = split_command(full_name);
  CommandRequest request{
      target.command, std::move(*body), WebviewHandle(app.shared(), message.webview),
      CommandReply([once](bool ok, std::string text) { once->send(ok, std::move(text)); }),
      std::make_shared<const acl::Admitted>(std::move(*admitted))};

  // An exception thrown while the command runs becomes a refusal, which is ignored if the command
  // already answered.
  try {
    if (target.plugin) {
      const Plugin* plugin = app.find_plugin(*target.plugin);
      const PluginCommand* command = nullptr;
      if (plugin) {
        if (auto it = plugin->commands.find(target.command); it != plugin->commands.end()) command = &it->second;
      }
      // An unknown plugin and an unknown command give the same answer.
      if (command == nullptr) return once->refuse("Command " + target.command + " not found");
      (*command)(std::move(request));
      return;
    }
    // False from the dispatcher means it took no request.
    if (!app.dispatcher(std::move(request))) once->refuse("Command " + full_name + " not found");
  } catch (const std::exception& e) {
    once->refuse("command " + full_name + " failed: " + e.what());
  } catch (...) {
    once->refuse("command " + full_name + " failed");
  }
}

}  // namespace platform
