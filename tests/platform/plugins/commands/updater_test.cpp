// The updater plugin as the page calls it, against a stand-in update server on loopback and a
// throw-away installation: check, download with progress, install, and the refusals.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/process/run.hpp"
#include "platform/updater/address.hpp"
#include "platform/updater/manifest.hpp"
#include "tests/platform/plugins/commands/page.hpp"
#include "tests/platform/updater/test_support.hpp"
#include "tests/platform/updater/update_server.hpp"

namespace plugin_test {
namespace {

using namespace updater_test;
namespace up = platform::updater;

// The tests rely on this version being newer than the running package's version.
constexpr std::string_view NEWER = "99.0.0";
// The event name passed as onEvent. Download progress is emitted under it and listened for with
// app_.handle.listen.
const std::string PROGRESS = "updater:progress:1";

class Updater : public KeyedSuite {
 protected:
  void SetUp() override {
    // The update server is plain http on loopback, so a build that refuses that cannot run these
    // tests.
    if (!up::loopback_http_allowed()) GTEST_SKIP() << "this build refuses http to loopback";
    // Builds a user installation: a script under lib that prints the old version, and a bin link
    // through the relative path "../lib/...". Running the link after an install then reaches
    // whatever program the install left there.
    write_file(installation() / "vellumora", "#!/bin/sh\necho \"vellumora old\"\n", 0755);
    fs::create_directories(root_.path() / "bin");
    fs::create_symlink("../lib/vellumora/vellumora", root_.path() / "bin/vellumora");
    // target_ is what the updater's installation callback returns. Tests change it to send an
    // install elsewhere.
    target_ = installation();
    auto started = start({{"endpoints", {server_.url("/latest.json")}}, {"pubkey", update_key_.setting()}});
    ASSERT_TRUE(started) << started.error().message;
    app_ = std::move(*started);
  }

  platform::Result<platform::headless::TestApp> start(Json settings) {
    platform::Builder builder;
    // The lambda reads target_ through this each time it is called, so changing target_ after
    // start redirects the next install.
    builder.plugin(platform::plugins::updater({[this] { return platform::Result<fs::path>(target_); }}));
    auto config = vellumora::config::build_application_configuration(vellumora::config::embedded_asset_table());
    // insert_or_assign replaces any updater settings from the embedded configuration, including
    // with null, which the "missing settings" case uses.
    config.settings.plugins.insert_or_assign("updater", std::move(settings));
    return platform::headless::start_test_app(std::move(builder), std::move(config));
  }

  fs::path installation() const { return root_.path() / "lib/vellumora"; }
  std::string current_version() const { return app_.handle.package_info().version.to_string(); }

  // Runs the installed program through the bin link and returns its output. A failed run or a
  // non-zero exit becomes "did not run", which never equals an expected version line.
  std::string run_installed() const {
    platform::process::RunOptions options;
    options.program = (root_.path() / "bin/vellumora").string();
    auto done = platform::process::run(options);
    return done && done->exit.success() ? std::string(done->out.begin(), done->out.end()) : "did not run";
  }

  // Publishes `served`, with a signature by the update key over `signed_bytes`.
  std::string publish(std::string_view version, const std::vector<std::uint8_t>& served,
                      const std::vector<std::uint8_t>& signed_bytes) {
    // The signature covers signed_bytes written to this file, while the server serves `served`.
    // Passing two different vectors produces a package that does not match its signature.
    const fs::path file = dir_->path() / "package.tar.gz";
    write_file(file, std::string(signed_bytes.begin(), signed_bytes.end()));
    server_.serve("/vellumora.tar.gz", {200, std::string(served.begin(), served.end())});
    // The entry is keyed by platform_key() so the check finds it for this platform. The signature
    // is made with release_comment(version) for the same version the manifest announces.
    Json manifest = {{"version", version},
                     {"pub_date", "2026-12-16T09:30:00Z"},
                     {"notes", "New timeline"},
                     {"platforms",
                      {{std::string(up::platform_key()),
                        {{"url", server_.url("/vellumora.tar.gz")},
                         {"signature", sign(update_key_, file, false, up::release_comment(version))}}}}}};
    server_.serve("/latest.json", {200, manifest.dump()});
    return manifest.dump();
  }

  // The commands answer from the blocking pool: run the main thread's jobs until they have.
  Answer call(const std::string& cmd, Json args = Json::object()) {
    // Sends without waiting, then polls below.
    auto answer = platform::headless::send_page_message(app_, platform::headless::command_message(app_, cmd, std::move(args)));
    // At most 6000 rounds of 5 ms, about 30 seconds, running the main thread's jobs each round. If
    // there is still no answer, the returned Answer has count 0, and a check of ok fails.
    for (int i = 0; answer->count == 0 && i < 6000; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      app_.backend->drain();
    }
    return *answer;
  }

  std::uint64_t checked_rid() {
    auto found = call("plugin:updater|check");
    EXPECT_TRUE(found.ok) << found.text;
    // A missing rid becomes 0.
    return found.value().value("rid", std::uint64_t{0});
  }

  TempDir root_;
  fs::path target_;
  UpdateServer server_;
  platform::headless::TestApp app_;
};

TEST_F(Updater, ChecksAnswerNullWhenUpToDateAndTheUpdateWhenNewer) {
  const auto package = make_package(std::string(NEWER));
  // Publishing the running version makes the check answer null.
  publish(current_version(), package, package);
  auto same = call("plugin:updater|check");
  ASSERT_TRUE(same.ok) << same.text;
  EXPECT_EQ(same.value(), nullptr);

  std::string manifest = publish(NEWER, package, package);
  auto newer = call("plugin:updater|check");
  ASSERT_TRUE(newer.ok) << newer.text;
  Json update = newer.value();
  // The rid is an unsigned number that later commands take back. rawJson is the manifest text
  // exactly as served.
  EXPECT_TRUE(update["rid"].is_number_unsigned()) << update;
  EXPECT_EQ(update["currentVersion"], current_version());
  EXPECT_EQ(update["version"], NEWER);
  EXPECT_EQ(update["date"], "2026-12-16T09:30:00Z");
  EXPECT_EQ(update["body"], "New timeline");
  EXPECT_EQ(update["rawJson"], manifest);
}

TEST_F(Updater, DownloadsWithProgressThenInstallsTheNewVersion) {
  const auto package = make_package(std::string(NEWER));
  publish(NEWER, package, package);
  std::uint64_t rid = checked_rid();

  std::vector<Json> events;
  // Each payload is parsed as it arrives, so events holds them in the order they were emitted.
  app_.handle.listen(PROGRESS, [&](platform::Event e) { events.push_back(Json::parse(e.payload)); });
  auto downloaded = call("plugin:updater|download", {{"rid", rid}, {"onEvent", PROGRESS}});
  ASSERT_TRUE(downloaded.ok) << downloaded.text;
  // The answer comes after the last event.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), Json({{"event", "Started"}, {"data", {{"contentLength", package.size()}}}}));
  EXPECT_EQ(events.back(), Json({{"event", "Finished"}}));
  std::size_t received = 0;
  // Only the events between the first and the last are checked as Progress, and their chunkLength
  // values must add up to the package size.
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    received += events[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(received, package.size());
  EXPECT_EQ(run_installed(), "vellumora old\n");  // downloading alone installs nothing

  auto installed = call("plugin:updater|install", {{"rid", rid}});
  ASSERT_TRUE(installed.ok) << installed.text;
  EXPECT_EQ(run_installed(), "vellumora " + std::string(NEWER) + "\n");
  // Installed, the update is gone: it cannot be installed twice.
  EXPECT_EQ(error_of(call("plugin:updater|install", {{"rid", rid}})),
            "plugin:updater|install failed: no update with id " + std::to_string(rid));
}

TEST_F(Updater, DownloadAndInstallDoesBoth) {
  const auto package = make_package(std::string(NEWER));
  publish(NEWER, package, package);
  auto done = call("plugin:updater|download_and_install", {{"rid", checked_rid()}});
  ASSERT_TRUE(done.ok) << done.text;
  EXPECT_EQ(run_installed(), "vellumora " + std::string(NEWER) + "\n");
}

// The slow server promises 1,000,000 bytes, then sends one byte every 20 ms until a write fails.
// sending is set once the headers are out, so the cancel arrives while the download is under way.
TEST_F(Updater, ThePageCancelsADownloadUnderWay) {
  std::atomic<bool> sending = false;
  RawServer slow([&](RawServer& server, int client) {
    if (!server.send_all(client, "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n")) return;
    sending = true;
    while (server.send_all(client, "x")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  });
  const auto package = make_package(std::string(NEWER));
  std::string manifest = publish(NEWER, package, package);
  const std::string fast = server_.url("/vellumora.tar.gz");
  // Only the package address in the manifest is swapped for the slow server's. The signature stays
  // as published.
  manifest.replace(manifest.find(fast), fast.size(), slow.url("/vellumora.tar.gz"));
  server_.serve("/latest.json", {200, manifest});
  std::uint64_t rid = checked_rid();

  // The answer to this download comes only after the cancel, so it is sent without waiting.
  auto downloading = platform::headless::send_page_message(
      app_, platform::headless::command_message(app_, "plugin:updater|download", {{"rid", rid}}));
  // Waits up to 2000 × 5 ms, 10 seconds, for the body to start flowing.
  for (int i = 0; !sending && i < 2000; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(sending);
  // The cancelling call answers success on its own; the download it cancels answers a failure.
  auto cancelled = call("plugin:updater|download", {{"rid", rid}, {"cancel", true}});
  ASSERT_TRUE(cancelled.ok) << cancelled.text;
  for (int i = 0; downloading->count == 0 && i < 6000; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    app_.backend->drain();
  }
  EXPECT_EQ(error_of(*downloading), "plugin:updater|download failed: the download was cancelled");
  // Nothing is left to install, the update can be downloaded again, and a rid the check never
  // gave is refused.
  EXPECT_EQ(error_of(call("plugin:updater|install", {{"rid", rid}})),
            "plugin:updater|install failed: the update " + std::to_string(rid) + " has not been downloaded and verified");
  // rid + 1 was never given by a check.
  EXPECT_EQ(error_of(call("plugin:updater|download", {{"rid", rid + 1}, {"cancel", true}})),
            "plugin:updater|download failed: no update with id " + std::to_string(rid + 1));
  EXPECT_EQ(run_installed(), "vellumora old\n");
}

TEST_F(Updater, RefusesATamperedPackageAndInstallsNothing) {
  const auto package = make_package(std::string(NEWER));
  auto tampered = package;
  // Flips the lowest bit of the middle byte. The server serves the tampered bytes while the
  // signature covers the original package.
  tampered[tampered.size() / 2] ^= 1;
  publish(NEWER, tampered, package);
  std::uint64_t rid = checked_rid();
  // Both download paths check the signature and refuse before anything is kept for install.
  for (const char* command : {"plugin:updater|download", "plugin:updater|download_and_install"}) {
    std::string refused = error_of(call(command, {{"rid", rid}}));
    EXPECT_NE(refused.find("does not match the update key"), std::string::npos) << command << ": " << refused;
  }
  EXPECT_EQ(error_of(call("plugin:updater|install", {{"rid", rid}})),
            "plugin:updater|install failed: the update " + std::to_string(rid) + " has not been downloaded and verified");
  EXPECT_EQ(run_installed(), "vellumora old\n");
}

TEST_F(Updater, AnInstallationThatIsNotTheUsersIsLeftAloneAndThePackageKept) {
  const auto package = make_package(std::string(NEWER));
  publish(NEWER, package, package);
  std::uint64_t rid = checked_rid();
  ASSERT_TRUE(call("plugin:updater|download", {{"rid", rid}}).ok);
  // Points the install at a system path. The refusal names that path and keeps the downloaded
  // package, so the install succeeds once target_ is restored.
  target_ = "/usr/lib/vellumora";
  std::string refused = error_of(call("plugin:updater|install", {{"rid", rid}}));
  EXPECT_TRUE(refused.starts_with("plugin:updater|install failed: ")) << refused;
  EXPECT_NE(refused.find("/usr/lib/vellumora"), std::string::npos) << refused;

  target_ = installation();
  ASSERT_TRUE(call("plugin:updater|install", {{"rid", rid}}).ok);
  EXPECT_EQ(run_installed(), "vellumora " + std::string(NEWER) + "\n");
}

TEST_F(Updater, RefusesBadArgumentsAndUnknownUpdates) {
  const auto package = make_package(std::string(NEWER));
  publish(NEWER, package, package);
  std::uint64_t rid = checked_rid();
  // The cases refuse an unknown rid, a missing rid, a rid given as text, and onEvent names outside
  // the progress form or with an empty suffix.
  const std::pair<std::string, Json> cases[] = {
      {"plugin:updater|download", {{"rid", rid + 1}}},
      {"plugin:updater|install", {{"rid", rid + 1}}},
      {"plugin:updater|download_and_install", {{"rid", rid + 1}}},
      {"plugin:updater|download", Json::object()},
      {"plugin:updater|install", {{"rid", "1"}}},
      {"plugin:updater|download", {{"rid", rid}, {"onEvent", "app:quit"}}},
      {"plugin:updater|download", {{"rid", rid}, {"onEvent", "updater:progress:"}}},
  };
  for (const auto& [command, args] : cases) {
    auto answer = call(command, args);
    EXPECT_FALSE(answer.ok) << command << " " << args;
    // substr(15) removes "plugin:updater|" (15 characters), so each failure must name its command,
    // such as "download".
    EXPECT_NE(error_of(answer).find(command.substr(15)), std::string::npos) << error_of(answer);
  }
  // A new check replaces the update an earlier one found.
  std::uint64_t again = checked_rid();
  // Each check issues a new rid, and the earlier one is no longer known.
  EXPECT_NE(again, rid);
  EXPECT_NE(error_of(call("plugin:updater|download", {{"rid", rid}})).find("no update with id"), std::string::npos);
  EXPECT_EQ(run_installed(), "vellumora old\n");
}

TEST_F(Updater, ACheckThatReachesNoEndpointSaysWhy) {
  // Drops the app started in SetUp before starting one whose endpoint has no listener.
  app_ = {};
  std::string endpoint = "http://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json";
  auto started = start({{"endpoints", {endpoint}}, {"pubkey", update_key_.setting()}});
  ASSERT_TRUE(started) << started.error().message;
  app_ = std::move(*started);
  std::string refused = error_of(call("plugin:updater|check"));
  EXPECT_TRUE(refused.starts_with("plugin:updater|check failed: ")) << refused;
  // The failure names the endpoint followed by ": " and the cause.
  EXPECT_NE(refused.find(endpoint + ": "), std::string::npos) << refused;
}

// Settings are refused at start: an http endpoint that is not loopback, an empty endpoint list, a
// key that does not parse, and null settings. Each message names the setting at fault.
TEST_F(Updater, RefusesSettingsItCannotUse) {
  const std::pair<Json, std::string> cases[] = {
      {{{"endpoints", {"http://updates.example/latest.json"}}, {"pubkey", update_key_.setting()}}, "endpoints"},
      {{{"endpoints", Json::array()}, {"pubkey", update_key_.setting()}}, "endpoints"},
      {{{"endpoints", {server_.url("/latest.json")}}, {"pubkey", "not a key"}}, "pubkey"},
      {nullptr, "missing settings"},
  };
  for (const auto& [settings, expected] : cases) {
    auto started = start(settings);
    ASSERT_FALSE(started) << settings;
    EXPECT_NE(started.error().message.find(expected), std::string::npos) << started.error().message;
  }
}

}  // namespace
}  // namespace plugin_test
