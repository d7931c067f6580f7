// Cost of one desktop command on the event-loop thread: dispatch, argument reading, and for
// jump_room the navigation script, against the headless backend.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "config/main_window.hpp"
#include "platform/headless/test_app.hpp"
#include "src/shell/navigation_script.hpp"
#include "src/shell/shell.hpp"

namespace {

// One headless app shared by every benchmark, started on first use with only the main window; a
// failed start aborts.
platform::headless::TestApp& test_app() {
  static platform::headless::TestApp app = [] {
    platform::ApplicationConfiguration config;
    config.settings.app.windows = {vellumora::config::main_window_settings()};
    auto started = platform::headless::start_test_app(platform::Builder(), std::move(config));
    if (!started) std::abort();
    return std::move(*started);
  }();
  return app;
}

// The arguments are parsed once, as the channel hands them over already decoded.
void run_command(benchmark::State& state, const char* name, const char* args) {
  auto& app = test_app();
  const platform::Json body = platform::Json::parse(args);
  // The recorder keeps what the main webview evaluated; clearing it, and the notifications, each
  // iteration keeps them from growing across the run.
  auto& evaluated = app.recorder->webviews.at("main").evaluated;
  for (auto _ : state) {
    platform::CommandRequest request;
    request.name = name;
    request.body = body;
    // A fresh request each iteration, since dispatch takes it by move.
    request.webview = platform::WebviewHandle(platform::framework_state(app.handle).shared(), "main");
    // The reply's outcome is discarded, but DoNotOptimize keeps the compiler from dropping it.
    request.reply = platform::CommandReply([](bool ok, std::string json) {
      benchmark::DoNotOptimize(ok);
      benchmark::DoNotOptimize(json);
    });
    // A false result aborts the run, so every command benchmarked through here, including the
    // bad-argument one, must be one that dispatch accepts.
    if (!vellumora::dispatch_command(std::move(request))) std::abort();
    evaluated.clear();
    app.recorder->notifications.clear();
  }
}

void BM_SetDockBadge(benchmark::State& state) { run_command(state, "set_dock_badge", R"({"label":"12"})"); }
BENCHMARK(BM_SetDockBadge);

void BM_RenderComplete(benchmark::State& state) {
  run_command(state, "render_complete", R"({"title":"Ash and Ember","body":"Render complete."})");
}
BENCHMARK(BM_RenderComplete);

void BM_JumpRoomByIndex(benchmark::State& state) { run_command(state, "jump_room", R"({"index":2})"); }
BENCHMARK(BM_JumpRoomByIndex);

void BM_JumpRoomByPath(benchmark::State& state) {
  // A path with a query, a no-break space, a non-ASCII letter and quotes, so the navigation script
  // has to escape them.
  run_command(state, "jump_room", R"({"path":"/films/12?tab=notes\u00a0caf\u00e9 \"draft\""})");
}
BENCHMARK(BM_JumpRoomByPath);

// A negative index, for the argument-failure path.
void BM_ArgumentFailure(benchmark::State& state) { run_command(state, "jump_room", R"({"index":-1})"); }
BENCHMARK(BM_ArgumentFailure);

void BM_UnknownCommand(benchmark::State& state) {
  auto& app = test_app();
  for (auto _ : state) {
    platform::CommandRequest request;
    // A name one letter off from set_dock_badge; no body or reply is set.
    request.name = "set_dock_badges";
    request.webview = platform::WebviewHandle(platform::framework_state(app.handle).shared(), "main");
    benchmark::DoNotOptimize(vellumora::dispatch_command(std::move(request)));
  }
}
BENCHMARK(BM_UnknownCommand);

// The script alone, for a path of plain ASCII and for one that needs escapes throughout.
void BM_NavigationScript(benchmark::State& state) {
  // Argument 1: a combining accent, U+2028, quotes, a backslash and a right-to-left mark, each
  // needing an escape.
  const std::string path = state.range(0) == 0 ? "/films/12/notes" : "/films/\u00e9\u0301\u2028\"x\"\\\u200f";
  for (auto _ : state) benchmark::DoNotOptimize(vellumora::navigation_script(path, vellumora::in_app_url(path)));
}
BENCHMARK(BM_NavigationScript)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
