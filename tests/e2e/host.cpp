// The real program on the GTK backend, with a control line on standard input so end-to-end
// tests can look into the page:  "eval <webview> <script>"  answers  "result <json>"  or
// "error <text>" on standard output, one line each; "key" answers "key <invoke key>", so tests can
// play a page that stole it.
//
// VELLUMORA_E2E_UPDATE_ENDPOINT, _PUBKEY and _INSTALLATION point the updater at a stand-in update
// server and a throw-away installation: the program's own installation here is the build tree,
// which an update must never replace. _INSTALLATION=running lets a copy of this host that runs
// from a throw-away installation update its own, as the program does. VELLUMORA_E2E_VERSION is
// the running version instead of the built-in one, so that a package can hold "another version"
// of this host. Only this host reads them; the program has no such path.
#include <glib-unix.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "platform/app/state.hpp"
#include "platform/core/json.hpp"
#include "platform/core/process_arguments.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "src/lib/run.hpp"

namespace {

platform::gtk::GtkBackend* backend = nullptr;
std::string invoke_key;
std::string pending;

void answer(const std::string& line) {
  std::cout << line << std::endl;
}

void handle_line(const std::string& line) {
  if (line == "key") return answer("key " + invoke_key);
  if (!line.starts_with("eval ")) return answer("error unknown control line");
  auto space = line.find(' ', 5);
  if (space == std::string::npos) return answer("error eval needs a web view and a script");
  backend->evaluate_with_result(line.substr(5, space - 5), line.substr(space + 1),
                                [](platform::Result<std::string> result) {
                                  if (result) answer("result " + *result);
                                  else answer("error " + result.error().message);
                                });
}

gboolean on_stdin(gint fd, GIOCondition, gpointer) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return G_SOURCE_REMOVE;
  pending.append(buffer, static_cast<std::size_t>(n));
  for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
    std::string line = pending.substr(0, nl);
    pending.erase(0, nl + 1);
    handle_line(line);
  }
  return G_SOURCE_CONTINUE;
}

vellumora::UpdaterOverride test_updater() {
  vellumora::UpdaterOverride override;
  const char* endpoint = g_getenv("VELLUMORA_E2E_UPDATE_ENDPOINT");
  const char* pubkey = g_getenv("VELLUMORA_E2E_UPDATE_PUBKEY");
  const char* installation = g_getenv("VELLUMORA_E2E_UPDATE_INSTALLATION");
  if (endpoint && pubkey)
    override.settings = platform::Json{{"endpoints", {endpoint}}, {"pubkey", pubkey}};
  // Without a test installation of its own, the host refuses to install rather than replace
  // the build tree.
  if (const char* version = g_getenv("VELLUMORA_E2E_VERSION")) override.version = version;
  std::string target = installation ? installation : "";
  if (target == "running") return override;
  override.options.installation = [target]() -> platform::Result<std::filesystem::path> {
    if (target.empty()) return platform::fail("the test host installs only into VELLUMORA_E2E_UPDATE_INSTALLATION", "e2e");
    return std::filesystem::path(target);
  };
  return override;
}

}  // namespace

int main() {
  auto owned = std::make_unique<platform::gtk::GtkBackend>();
  backend = owned.get();
  platform::App app = vellumora::build_app(std::move(owned), test_updater());
  invoke_key = platform::framework_state(app.handle()).invoke_key;
  g_unix_fd_add(0, G_IO_IN, on_stdin, nullptr);
  // The program logs nothing; the download tests read its refusals here.
  backend->download_refused_hook = [](std::string_view what, std::string_view uri) {
    std::cerr << "Vellumora: " << what << ": " << uri.substr(0, 300) << std::endl;
  };
  // Benchmarks: report the first finished load of window "main" and end there.
  if (g_getenv("VELLUMORA_HOST_EXIT_ON_LOAD")) {
    backend->load_finished_hook = [](std::string_view webview, std::string_view uri) {
      if (webview != "main") return;
      answer("loaded " + std::string(uri));
      std::exit(0);
    };
  }
  return app.run_event_loop(platform::process_arguments());
}
