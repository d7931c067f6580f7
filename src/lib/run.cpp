/*
 * Assembles and starts the desktop application from three parts: the plugin builder, the embedded
 * configuration built on a dedicated large-stack thread, and any updater overrides applied to that
 * configuration before the build. Any failure along the way ends the process through
 * platform::fatal.
 */
#include "src/lib/run.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

#include "config/application_configuration.hpp"
#include "platform/core/fatal.hpp"
#include "platform/plugins/plugins.hpp"
#include "src/shell/shell.hpp"

namespace vellumora {
namespace {

constexpr std::size_t CONFIGURATION_STACK = 8 * 1024 * 1024;

// Shared by the creating thread and the worker; the creator reads result only after pthread_join,
// which orders the worker's write before that read.
struct ConfigurationJob {
  platform::EmbeddedAssetTable assets;
  std::optional<platform::ApplicationConfiguration> result;
};

void* configuration_thread(void* arg) {
  pthread_setname_np(pthread_self(), "generate-config");
  auto* job = static_cast<ConfigurationJob*>(arg);
  job->result = config::configuration_thread_body(job->assets);
  return nullptr;
}

// The configuration is large and built once: on a thread of its own with a large stack.
platform::ApplicationConfiguration build_configuration_on_thread() {
  ConfigurationJob job{config::embedded_asset_table(), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, CONFIGURATION_STACK);
  pthread_t thread;
  // `job` lives in this stack frame and the worker writes into it, so the join below must finish
  // before this function returns.
  int err = pthread_create(&thread, &attr, configuration_thread, &job);
  pthread_attr_destroy(&attr);
  if (err != 0) platform::fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(err));
  pthread_join(thread, nullptr);
  // The worker assigns result before returning, so after a normal join it holds a value.
  return std::move(*job.result);
}

}  // namespace

platform::Builder make_builder(platform::plugins::UpdaterOptions updater) {
  platform::Builder builder;
  builder.plugin(platform::plugins::shell())
      .plugin(platform::plugins::dialog())
      .plugin(platform::plugins::fs())
      .plugin(platform::plugins::notification())
      .plugin(platform::plugins::deep_link())
      .plugin(platform::plugins::updater(std::move(updater)))
      .plugin(platform::plugins::process());
  builder.setup(setup_app);
  builder.on_menu_event(handle_menu_event_shim);
  builder.invoke_handler(dispatch_command);
  return builder;
}

platform::App build_app(std::unique_ptr<platform::Backend> backend, UpdaterOverride updater) {
  platform::Builder builder = make_builder(std::move(updater.options));
  platform::ApplicationConfiguration configuration = build_configuration_on_thread();
  // Test settings replace the whole "updater" plugin entry rather than merging into it.
  if (updater.settings) configuration.settings.plugins.insert_or_assign("updater", std::move(*updater.settings));
  if (updater.version) {
    // A version text that does not parse as a semantic version ends the process with the parser's
    // message.
    auto version = platform::parse_semantic_version(*updater.version);
    if (!version) platform::fatal(version.error().message);
    configuration.package.version = std::move(*version);
  }
  // The configuration and backend are moved into the build, so neither can be used after this
  // call.
  auto app = builder.build(std::move(configuration), std::move(backend));
  if (!app) platform::fatal("error while running Vellumora: " + app.error().message);
  return std::move(*app);
}

void run() { build_app(platform::make_default_backend()).run(); }

}  // namespace vellumora
