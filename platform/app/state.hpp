#pragma once
// The running application's state, shared by every handle. Touched on the main thread only,
// except `backend->post`; it also ends there, whichever thread lets go of it last.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/acl/page_admission.hpp"
#include "platform/app/backend.hpp"
#include "platform/app/builder.hpp"
#include "platform/app/configuration.hpp"
#include "platform/menu/menu.hpp"
#include "platform/url/url.hpp"

namespace platform {

// The document that registered a page listener: the listener lives as long as it does.
struct PageDocument {
  std::string webview;
  std::uint64_t document = 0;
  bool operator==(const PageDocument&) const = default;
};

struct Listener {
  std::string event;
  EventHandler handler;
  std::optional<PageDocument> page;  // none: the program's own
};

struct PageOrder;  // the channel's: messages of a web view that wait for an earlier one

struct AppState {
  ApplicationConfiguration config;
  std::unique_ptr<Backend> backend;
  std::vector<Plugin> plugins;
  std::vector<Plugin> core_facilities;  // app, event, ...: present in every application
  SetupFn setup;
  std::vector<MenuEventFn> menu_handlers;
  Dispatcher dispatcher;

  std::string invoke_key;  // made afresh at every launch; only the command bridge holds it
  std::thread::id main_thread;
  std::weak_ptr<AppState> self;

  // The URL of the document that sent the last page message, read once for all its messages.
  struct DocumentUrl {
    std::string text;
    std::optional<url::Url> parsed;
  } last_document;

  // Web views with a page message still being read, and what waits behind it.
  std::map<std::string, std::shared_ptr<PageOrder>, std::less<>> page_order;

  std::map<std::uint64_t, Listener> listeners;
  std::uint64_t next_listener = 1;
  // The documents of each web view that wait in the back/forward cache, the longest hidden first.
  std::map<std::string, std::vector<std::uint64_t>, std::less<>> hidden_documents;
  std::optional<menu::Menu> menu;

  // Closers of the resources plugins hand out by id ("plugin:resources|close" tries each).
  std::vector<std::function<bool(std::uint64_t rid)>> resource_closers;

  // The URLs of the last opening by deep link.
  std::vector<std::string> current_deep_links;

  std::shared_ptr<AppState> shared() const { return self.lock(); }
  PluginContext context() const { return PluginContext(self); }
  const Plugin* find_plugin(std::string_view name) const;
};

// The framework's own way in behind a handle and a plugin context; plugins and the program use
// the handles and the plugin context.
AppState& framework_state(const ApplicationHandle& app);
std::shared_ptr<AppState> framework_state(const PluginContext& context);

// The application a facility's command runs in: the channel holds it while the handler runs.
inline AppState& state_of(const CommandCall& call) { return *framework_state(call.context); }

// The page scripts of a new window, in order.
std::vector<std::string> page_init_scripts(const AppState& app);

// A document of a web view showed again, went into the back/forward cache or went for good; its
// page listeners follow it.
void on_document_changed(AppState& app, const DocumentChange& change);
// Whether events reach the page listeners of this document now: not while it is hidden.
bool document_hidden(const AppState& app, const PageDocument& page);

// Creates the configured windows and runs the setup step; a failure ends the process.
void on_ready(AppState& app, std::vector<std::string> launch_urls);

}  // namespace platform
