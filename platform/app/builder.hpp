#pragma once
// The application builder: plugins, the program's callbacks, then the configuration.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/configuration.hpp"
#include "platform/app/handle.hpp"
#include "platform/core/error.hpp"
#include "platform/app/plugin.hpp"
#include "platform/channel/command.hpp"

namespace platform {

class Backend;

using SetupFn = std::function<Result<void>(ApplicationHandle)>;
using MenuEventFn = std::function<void(const ApplicationHandle&, std::string item_id)>;
using Dispatcher = std::function<bool(CommandRequest)>;

class App {
 public:
  explicit App(std::shared_ptr<AppState> state) : state_(std::move(state)) {}
  ApplicationHandle handle() const { return ApplicationHandle(state_); }
  // Runs the event loop with the process's arguments; ends the process when the loop ends.
  [[noreturn]] void run();
  // The same, answering the loop's exit status instead of ending the process.
  int run_event_loop(std::vector<std::string> args);

 private:
  std::shared_ptr<AppState> state_;
};

class Builder {
 public:
  Builder();  // the framework's defaults: no plugins, a setup step that does nothing, a
              // dispatcher that takes nothing, no menu-event handlers
  Builder& plugin(Plugin plugin);
  Builder& setup(SetupFn setup);
  Builder& on_menu_event(MenuEventFn handler);
  Builder& invoke_handler(Dispatcher dispatcher);

  // Moves the configuration into the application and initialises every plugin.
  Result<App> build(ApplicationConfiguration config);
  Result<App> build(ApplicationConfiguration config, std::unique_ptr<Backend> backend);

  const std::vector<Plugin>& plugins() const { return plugins_; }
  const std::vector<MenuEventFn>& menu_event_handlers() const { return menu_handlers_; }
  bool has_default_setup() const { return default_setup_; }
  bool has_default_dispatcher() const { return default_dispatcher_; }

 private:
  std::vector<Plugin> plugins_;
  SetupFn setup_;
  std::vector<MenuEventFn> menu_handlers_;
  Dispatcher dispatcher_;
  bool default_setup_ = true;
  bool default_dispatcher_ = true;
};

}  // namespace platform
