/*
 * Collects the program's plugins, setup hook, menu handlers and command dispatcher, then builds
 * one shared application state from them and a configuration. The build step opens the backend,
 * moves the collected parts into the state, draws a fresh invoke key and initialises plugins in
 * registration order. Running the event loop hands the backend callbacks that reach the state only
 * through a weak pointer. When the backend reports it is ready, plugins hear of the launch URLs
 * first, then the configured windows are created, then the setup hook runs. The state is always
 * deleted on the main thread.
 */
#include "platform/app/builder.hpp"

#include <sys/random.h>

#include <array>

#include "platform/facilities/core_facilities.hpp"
#include "platform/app/state.hpp"
#include "platform/channel/channel.hpp"
#include "platform/core/fatal.hpp"
#include "platform/core/process_arguments.hpp"
#include "platform/scripts/page_scripts.hpp"

namespace platform {
namespace {

// 16 bytes of the system's entropy, as unpadded base64url.
std::string make_invoke_key() {
  // Sixteen bytes give 128 bits. At 6 bits a character that is 21 full characters plus 2 leftover
  // bits, so the key is 22 characters long.
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may return fewer bytes than asked, so the loop fills the rest. A negative result
    // ends the process through fatal.
    ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n < 0) fatal("the system's entropy source failed");
    got += static_cast<std::size_t>(n);
  }
  static constexpr char ALPHABET[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string key;
  // acc holds the bits not yet emitted in its low end; older bits shifted past 32 are no longer
  // needed.
  std::uint32_t acc = 0;
  int bits = 0;
  for (unsigned char b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    // Emits the top 6 pending bits while at least 6 are pending. For example, the first byte
    // leaves 2 bits over, the second leaves 4 and the third leaves 0 after two characters.
    while (bits >= 6) {
      bits -= 6;
      key += ALPHABET[(acc >> bits) & 63];
    }
  }
  // The 2 bits left after the last byte are shifted up by 4, padding with zero bits to form the
  // 22nd character. No '=' padding is added.
  if (bits > 0) key += ALPHABET[(acc << (6 - bits)) & 63];
  return key;
}

// The application ends where it runs: the main thread. A worker may let go of it last (a task
// that kept a handle, a reply sent after the window closed); its end is then posted there.
void end_on_main_thread(AppState* state) {
  // Deletes at once on the main thread, or when there is no backend to post to.
  if (std::this_thread::get_id() == state->main_thread || !state->backend) {
    delete state;
    return;
  }
  // Hands the raw pointer to the backend's main-thread queue; the state lives until that task
  // runs.
  state->backend->post([state] { delete state; });
}

}  // namespace

// The default dispatcher answers false, which the channel treats as "not found" for every
// non-plugin command.
Builder::Builder()
    : setup_([](ApplicationHandle) -> Result<void> { return {}; }),
      dispatcher_([](CommandRequest) { return false; }) {}

// Registration order decides plugin initialisation, on_open calls and the fallback order of page
// scripts.
Builder& Builder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::setup(SetupFn setup) {
  setup_ = std::move(setup);
  default_setup_ = false;
  return *this;
}

// Handlers accumulate and are all called, in this order, for every menu event.
Builder& Builder::on_menu_event(MenuEventFn handler) {
  menu_handlers_.push_back(std::move(handler));
  return *this;
}

// Replaces any earlier dispatcher rather than adding to it.
Builder& Builder::invoke_handler(Dispatcher dispatcher) {
  dispatcher_ = std::move(dispatcher);
  default_dispatcher_ = false;
  return *this;
}

Result<App> Builder::build(ApplicationConfiguration config) {
  return build(std::move(config), make_default_backend());
}

Result<App> Builder::build(ApplicationConfiguration config, std::unique_ptr<Backend> backend) {
  // A null backend fails before any state exists.
  if (!backend) return fail("no backend to run the application on", "app");
  // The custom deleter routes the final release, from whatever thread drops the last owner, to
  // end_on_main_thread.
  std::shared_ptr<AppState> state(new AppState, end_on_main_thread);
  // The building thread counts as the main thread for deletion and for delivering page replies.
  state->main_thread = std::this_thread::get_id();
  // Lets code that holds only an AppState& reach the shared owner, as the channel and page
  // listeners do.
  state->self = state;
  state->config = std::move(config);
  state->backend = std::move(backend);
  // The backend opens before any builder part is moved in, so on failure the builder still holds
  // its plugins and callbacks.
  if (auto opened = state->backend->open(state->config.settings); !opened) return std::unexpected(opened.error());
  state->plugins = std::move(plugins_);
  // Core facilities live apart from plugins; find_plugin and core_script read both lists.
  state->core_facilities = core_facilities();
  state->setup = std::move(setup_);
  state->menu_handlers = std::move(menu_handlers_);
  state->dispatcher = std::move(dispatcher_);
  state->invoke_key = make_invoke_key();
  // The first plugin whose initialise fails stops the build, so later plugins are never
  // initialised and the state is released.
  for (const Plugin& plugin : state->plugins) {
    if (!plugin.initialise) continue;
    const auto& settings = state->config.settings.plugins;
    auto it = settings.find(plugin.name);
    // Plugins with no entry in the settings receive this default Json.
    static const Json none;
    if (auto done = plugin.initialise(state->context(), it == settings.end() ? none : it->second); !done) {
      // Prefixes the plugin's name, e.g. a plugin "log" failing reads "plugins.log: <its
      // message>".
      return fail("plugins." + plugin.name + ": " + done.error().message, "plugin");
    }
  }
  return App(std::move(state));
}

// The loop's status becomes the process exit status; control never returns.
void App::run() { std::exit(run_event_loop(process_arguments())); }

int App::run_event_loop(std::vector<std::string> args) {
  BackendEvents events;
  events.application_id = state_->config.settings.identifier;
  // The backend holds these callbacks, so they capture only a weak pointer. Once the state is
  // gone, every event is dropped.
  std::weak_ptr<AppState> weak = state_;
  events.page_message = [weak](PageMessage message, PageReply reply) {
    if (auto app = weak.lock()) on_page_message(*app, std::move(message), std::move(reply));
  };
  events.document_changed = [weak](DocumentChange change) {
    if (auto app = weak.lock()) on_document_changed(*app, change);
  };
  events.menu_event = [weak](std::string id) {
    auto app = weak.lock();
    if (!app) return;
    ApplicationHandle handle(app);
    for (const auto& handler : app->menu_handlers) handler(handle, id);
  };
  events.opened = [weak](std::vector<std::string> urls) {
    auto app = weak.lock();
    if (!app) return;
    // false marks URLs opened while running, unlike the launch URLs passed with true in on_ready.
    for (const Plugin& plugin : app->plugins)
      if (plugin.on_open) plugin.on_open(app->context(), urls, false);
  };
  return state_->backend->run(std::move(events), std::move(args),
                          [weak](std::vector<std::string> urls) {
                            if (auto app = weak.lock()) on_ready(*app, std::move(urls));
                          });
}

// Order matters here: plugins see the launch URLs, then windows are created, and the setup hook
// runs last so it finds the windows already made.
void on_ready(AppState& app, std::vector<std::string> launch_urls) {
  for (const Plugin& plugin : app.plugins)
    if (plugin.on_open) plugin.on_open(app.context(), launch_urls, true);
  for (const WindowSettings& window : app.config.settings.app.windows) {
    // Windows marked not to be created are skipped.
    if (!window.create) continue;
    // The page scripts are rebuilt for each window, from the same state each time.
    WebviewContent content{page_init_scripts(app), &app.config.assets, app.invoke_key,
                           acl::remote_origin_patterns(app.config.access.table), &app.config.default_window_icon};
    // Any window that fails to be created ends the process.
    if (auto made = app.backend->create_window(window, std::move(content)); !made)
      fatal("Failed to setup app: " + made.error().message);
  }
  if (auto done = app.setup(ApplicationHandle(app.shared())); !done)
    fatal("Failed to setup app: error encountered during setup hook: " + done.error().message);
}

// Core facilities are searched first, so a plugin sharing a facility's name is never found.
const Plugin* AppState::find_plugin(std::string_view name) const {
  for (const auto* list : {&core_facilities, &plugins})
    for (const Plugin& plugin : *list)
      if (plugin.name == name) return &plugin;
  return nullptr;
}

namespace {

// Placeholder in the core script, replaced by the namespace list.
constexpr std::string_view PAGE_NAMESPACES_MARKER = "/*@page-namespaces@*/[]";

// The framework's page API, with a namespace for every facility and plugin that asks for one.
std::string core_script(const AppState& app) {
  // Each entry is [page namespace, plugin name, [command names]], and only facilities or plugins
  // that set a page namespace appear.
  Json namespaces = Json::array();
  for (const auto* list : {&app.core_facilities, &app.plugins}) {
    for (const Plugin& plugin : *list) {
      if (!plugin.page_namespace) continue;
      Json names = Json::array();
      for (const auto& [name, command] : plugin.commands) names.push_back(name);
      namespaces.push_back(Json::array({*plugin.page_namespace, plugin.name, std::move(names)}));
    }
  }
  std::string script(scripts::core());
  // Only the first occurrence is replaced. Without the marker, the script is used as it is.
  if (auto at = script.find(PAGE_NAMESPACES_MARKER); at != std::string::npos)
    script.replace(at, PAGE_NAMESPACES_MARKER.size(), namespaces.dump());
  return script;
}

}  // namespace

std::vector<std::string> page_init_scripts(const AppState& app) {
  std::vector<std::string> scripts = {core_script(app)};
  // The registered plugins' scripts only: in the configuration's order, then those it does not
  // list in the order the plugins were registered.
  std::vector<const Plugin*> pending;
  // Core facilities and plugins with an empty script are left out.
  for (const Plugin& plugin : app.plugins)
    if (!plugin.page_script.empty()) pending.push_back(&plugin);
  // Moves at most one plugin, the first pending match, into the output.
  auto take = [&](auto matches) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
      if (!matches(**it)) continue;
      scripts.emplace_back((*it)->page_script);
      pending.erase(it);
      return;
    }
  };
  // A configured entry matching no pending plugin, such as an empty one, adds nothing. Two plugins
  // with the same script need the entry twice to both be placed by it.
  for (std::string_view configured : app.config.page_scripts)
    take([configured](const Plugin& plugin) { return plugin.page_script == configured; });
  while (!pending.empty()) take([](const Plugin&) { return true; });
  return scripts;
}

}  // namespace platform
