// The updater plugin: check the configured endpoints for a newer version, download and verify its
// package, install it over the running installation. Network and disk work runs on the blocking
// pool; the main thread only reads arguments and hands out answers.
//
// An update found by `check` is kept under a resource id until the next check replaces it or it
// is installed; `download` attaches the verified package to it, and only a verified package can
// be installed.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/plugins/plugins.hpp"
#include "platform/scripts/page_scripts.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/updater/address.hpp"
#include "platform/updater/updater.hpp"

namespace platform::plugins {
namespace {

namespace up = platform::updater;

// The page names the event that carries a download's progress; the prefix keeps a page from
// reaching other listeners through it.
constexpr std::string_view PROGRESS_EVENT_PREFIX = "updater:progress:";

struct PendingUpdate {
  up::Update update;
  std::optional<up::VerifiedPackage> package;
  bool busy = false;  // a download or an install is under way
  std::shared_ptr<up::Cancellation> download;  // while a download is under way: how the page stops it
};

struct UpdaterState {
  UpdaterOptions options;
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::mutex mutex;  // guards what follows
  std::uint64_t next_rid = 1;
  std::map<std::uint64_t, std::shared_ptr<PendingUpdate>> updates;
};
using Shared = std::shared_ptr<UpdaterState>;

Result<void> read_settings(UpdaterState& state, const Json& settings) {
  if (!settings.is_object()) return fail("missing settings: \"endpoints\" and \"pubkey\"", "updater");
  auto endpoints = settings.find("endpoints");
  if (endpoints == settings.end() || !endpoints->is_array() || endpoints->empty())
    return fail("\"endpoints\" must be a list of update manifest addresses", "updater");
  for (const Json& endpoint : *endpoints) {
    if (!endpoint.is_string()) return fail("\"endpoints\" must be a list of update manifest addresses", "updater");
    auto address = up::check_update_address(endpoint.get_ref<const std::string&>(), "the update manifest address");
    if (!address) return fail("\"endpoints\": " + address.error().message, "updater");
    state.endpoints.push_back(std::move(*address));
  }
  auto pubkey = settings.find("pubkey");
  if (pubkey == settings.end() || !pubkey->is_string())
    return fail("\"pubkey\" must be the update verification key", "updater");
  if (auto key = up::read_public_key_setting(pubkey->get_ref<const std::string&>()); !key)
    return fail("\"pubkey\" is not a usable update verification key: " + key.error().message, "updater");
  state.pubkey = pubkey->get<std::string>();
  return {};
}

Json describe(const up::Update& update, std::uint64_t rid) {
  auto or_null = [](const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); };
  return {{"rid", rid},
          {"currentVersion", update.current_version},
          {"version", update.version},
          {"date", or_null(update.pub_date)},
          {"body", or_null(update.notes)},
          {"rawJson", update.raw_json}};
}

// The first endpoint that answers decides; when none does, every failure is named.
Result<std::optional<up::Update>> check_endpoints(const std::vector<std::string>& endpoints,
                                                  const std::string& current_version) {
  std::string failures;
  for (const std::string& endpoint : endpoints) {
    auto found = up::check_for_update(endpoint, current_version);
    if (found) return found;
    failures += (failures.empty() ? "" : "; ") + endpoint + ": " + found.error().message;
  }
  return fail("no update endpoint could be read: " + failures, "updater");
}

// The failure of a blocking job that never gave its value.
Error lost(std::string_view command, const runtime::JoinError& error) {
  return Error{std::string(command) + " failed: " + error.describe(), "updater"};
}

CommandTask answer_of(runtime::JoinHandle<CommandResult> job, std::string command) {
  auto done = co_await std::move(job);
  if (!done) co_return std::unexpected(lost(command, done.error()));
  co_return std::move(*done);
}

CommandTask check(const Shared& state, const std::string& current) {
  auto job = runtime::spawn_blocking([state, current]() -> CommandResult {
    auto found = check_endpoints(state->endpoints, current);
    if (!found) return fail("plugin:updater|check failed: " + found.error().message, "updater");
    if (!*found) return Json(nullptr);
    std::lock_guard guard(state->mutex);
    std::uint64_t rid = state->next_rid++;
    Json described = describe(**found, rid);
    state->updates.clear();  // only the latest check's update is kept, with at most one package
    state->updates.emplace(rid, std::make_shared<PendingUpdate>(PendingUpdate{std::move(**found), {}, false, {}}));
    return described;
  });
  return answer_of(std::move(job), "plugin:updater|check");
}

Result<std::optional<std::string>> progress_event(const CommandCall& request) {
  auto name = arguments::optional_text(request, "onEvent");
  if (!name || !*name) return name;
  std::string_view rest = std::string_view(**name).substr(std::min(PROGRESS_EVENT_PREFIX.size(), (*name)->size()));
  bool digits = !rest.empty() && rest.size() <= 20 &&
                std::ranges::all_of(rest, [](unsigned char c) { return std::isdigit(c) != 0; });
  if (!(*name)->starts_with(PROGRESS_EVENT_PREFIX) || !digits)
    return std::unexpected(arguments::wrong_value(request, "onEvent", Json(**name),
                                                  "\"" + std::string(PROGRESS_EVENT_PREFIX) + "\" and a number"));
  return name;
}

// Claims the update for one download or install at a time; the failure says why it cannot be.
Result<std::shared_ptr<PendingUpdate>> claim(UpdaterState& state, std::uint64_t rid, bool needs_package) {
  std::lock_guard guard(state.mutex);
  auto it = state.updates.find(rid);
  if (it == state.updates.end()) return fail("no update with id " + std::to_string(rid), "updater");
  if (it->second->busy) return fail("the update " + std::to_string(rid) + " is already being downloaded or installed", "updater");
  if (needs_package && !it->second->package)
    return fail("the update " + std::to_string(rid) + " has not been downloaded and verified", "updater");
  it->second->busy = true;
  return it->second;
}

void release(UpdaterState& state, PendingUpdate& pending) {
  std::lock_guard guard(state.mutex);
  pending.busy = false;
}

// Progress travels as application events that the page listens to: Started, Progress, Finished.
// The context holds the application weakly, so a download never keeps it alive.
up::DownloadProgress progress_to(const PluginContext& context, const std::optional<std::string>& event) {
  if (!event) return {};
  auto send = [context, name = *event](Json payload) {
    context.run_on_main_thread([context, name, text = payload.dump()] { context.emit(name, text); });
  };
  return {
      [send](std::optional<std::uint64_t> length) {
        send({{"event", "Started"}, {"data", {{"contentLength", length ? Json(*length) : Json(nullptr)}}}});
      },
      [send](std::size_t chunk) { send({{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}}); },
      [send] { send({{"event", "Finished"}}); },
  };
}

Result<std::filesystem::path> installation_of(const UpdaterState& state) {
  return state.options.installation ? state.options.installation() : up::running_installation();
}

Result<void> download(UpdaterState& state, PendingUpdate& pending, const up::DownloadProgress& progress) {
  auto installation = installation_of(state);
  if (!installation) return std::unexpected(installation.error());
  auto cancel = std::make_shared<up::Cancellation>();
  {
    std::lock_guard guard(state.mutex);
    pending.download = cancel;
  }
  auto package = up::download_update(pending.update, state.pubkey, *installation, progress, cancel.get());
  std::lock_guard guard(state.mutex);
  pending.download.reset();
  if (!package) return std::unexpected(package.error());
  pending.package = std::move(*package);
  return {};
}

// download {rid, cancel: true}: stops that update's download, if one is under way; its own call
// then fails with "the download was cancelled". The table admits no command of its own for it.
CommandOutcome cancel_download(UpdaterState& state, std::uint64_t rid) {
  std::lock_guard guard(state.mutex);
  auto it = state.updates.find(rid);
  if (it == state.updates.end())
    return fail("plugin:updater|download failed: no update with id " + std::to_string(rid), "updater");
  if (it->second->download) it->second->download->cancel();
  return Json(nullptr);
}

Result<void> install(UpdaterState& state, std::uint64_t rid, PendingUpdate& pending) {
  auto installation = installation_of(state);
  if (!installation) return std::unexpected(installation.error());
  if (auto done = up::install_package(*pending.package, *installation); !done) return done;
  std::lock_guard guard(state.mutex);
  state.updates.erase(rid);  // installed: the package has served its purpose
  return {};
}

enum class Step { download, install, download_and_install };

// The three commands that work on a checked update. Each answers null once its steps succeeded;
// a failed step keeps what the earlier steps left (a verified package stays installable). The
// answer reaches the page after the progress events, which go the same way to the main thread.
CommandOutcome work_on(const Shared& state, const CommandCall& request, Step step) {
  std::string command = "plugin:updater|" + request.name;
  auto rid = arguments::rid(request);
  if (!rid) return std::unexpected(rid.error());
  if (step == Step::download) {
    auto stop = arguments::flag(request, "cancel", false);
    if (!stop) return std::unexpected(stop.error());
    if (*stop) return cancel_download(*state, *rid);
  }
  std::optional<std::string> event;
  if (step != Step::install) {
    auto named = progress_event(request);
    if (!named) return std::unexpected(named.error());
    event = std::move(*named);
  }
  auto pending = claim(*state, *rid, step == Step::install);
  if (!pending) return fail(command + " failed: " + pending.error().message, "updater");
  auto progress = progress_to(request.context, event);
  auto job = runtime::spawn_blocking([state, step, rid = *rid, pending = std::move(*pending), progress, command]() -> CommandResult {
    Result<void> done;
    if (step != Step::install) done = download(*state, *pending, progress);
    if (done && step != Step::download) done = install(*state, rid, *pending);
    release(*state, *pending);
    if (!done) return fail(command + " failed: " + done.error().message, "updater");
    return Json(nullptr);
  });
  return answer_of(std::move(job), std::move(command));
}

}  // namespace

Plugin updater(UpdaterOptions options) {
  auto state = std::make_shared<UpdaterState>();
  state->options = std::move(options);
  Plugin plugin;
  plugin.name = "updater";
  plugin.page_script = scripts::updater();
  plugin.initialise = [state](const PluginContext&, const Json& settings) { return read_settings(*state, settings); };
  plugin.commands.emplace("check", [state](CommandCall call) -> CommandOutcome {
    auto package = call.context.package_info();
    if (!package) return fail("plugin:updater|check failed: the application has ended", "updater");
    return check(state, package->version.to_string());
  });
  plugin.commands.emplace("download", [state](CommandCall r) { return work_on(state, r, Step::download); });
  plugin.commands.emplace("install", [state](CommandCall r) { return work_on(state, r, Step::install); });
  plugin.commands.emplace("download_and_install",
                          [state](CommandCall r) { return work_on(state, r, Step::download_and_install); });
  return plugin;
}

}  // namespace platform::plugins
