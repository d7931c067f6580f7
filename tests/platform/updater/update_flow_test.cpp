// The updater against a stand-in update server on loopback: checking, downloading with
// progress, verification, and failures of the server and the transfer.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/core/json.hpp"
#include "platform/process/run.hpp"
#include "platform/updater/address.hpp"
#include "platform/updater/updater.hpp"
#include "tests/platform/updater/test_support.hpp"
#include "tests/platform/updater/update_server.hpp"

namespace platform::updater {
namespace {

using namespace updater_test;

// Each test gets its own installation folder and its own HTTP server. The key pairs and dir_ are
// shared through the suite, so signing happens in dir_ while serving happens per test.
class UpdateFlow : public KeyedSuite {
 protected:
  void SetUp() override {
    if (!loopback_http_allowed()) GTEST_SKIP() << "this build refuses http to loopback";
    // Creates the installation folder with an old executable, so app() exists before anything is
    // downloaded beside it.
    write_file(app() / "vellumora", "#!/bin/sh\necho old\n", 0755);
  }
  // The installation a download lands beside.
  fs::path app() const { return root_.path() / "lib/vellumora"; }
  // Lists the folder that holds the installation, so a test can check that no download file is
  // left behind there.
  std::vector<std::string> beside_installation() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(app().parent_path())) names.push_back(entry.path().filename());
    return names;
  }
  Result<VerifiedPackage> download(const Update& update, const DownloadProgress& progress = {},
                                   const TransferLimits& limits = PACKAGE_LIMITS) {
    // Passes the update key in its setting form, the installation folder, no cancellation and the
    // given limits. The default limits are PACKAGE_LIMITS.
    return download_update(update, update_key_.setting(), app(), progress, nullptr, limits);
  }
  static Result<void> fetch(std::string_view url, const DownloadProgress& progress = {},
                            const Cancellation* cancel = nullptr) {
    // Downloads into an empty package file in the system temporary folder without any
    // verification, so only the transfer itself is tested.
    auto file = package_file_of({});
    return download_package(url, file, progress, cancel);
  }

  // Publishes `package` signed by `signer`; the manifest offers `version`.
  void publish(const std::string& version, const std::vector<std::uint8_t>& package, const KeyPair& signer,
               const std::string& package_path = "/vellumora.tar.gz") {
    // Each call overwrites the same file in dir_ and replaces both served answers, so a later
    // publish supersedes an earlier one. The signature is kept in signature_ for update_for.
    const fs::path file = dir_->path() / "package.tar.gz";
    write_file(file, std::string(package.begin(), package.end()));
    // The trusted comment is release_comment of the same version the manifest offers, so the
    // signed comment and the manifest agree.
    signature_ = sign(signer, file, false, release_comment(version));
    server_.serve(package_path, {200, std::string(package.begin(), package.end())});
    server_.serve("/latest.json", {200, manifest(version, server_.url(package_path), signature_)});
  }
  // The manifest holds a single platform entry, keyed by this build's platform_key(), so
  // check_for_update finds the url and signature for the running platform.
  static std::string manifest(const std::string& version, const std::string& url, const std::string& signature) {
    Json doc = {{"version", version},
                {"pub_date", "2026-12-16T09:30:00Z"},
                {"notes", "New timeline"},
                {"platforms", {{std::string(platform_key()), {{"url", url}, {"signature", signature}}}}}};
    return doc.dump();
  }
  // Builds an Update directly, bypassing the manifest, with the last published signature and any
  // url. Tests use it to aim a download at redirects, tampered bodies or raw servers.
  Update update_for(const std::string& url) const {
    Update update;
    update.current_version = "0.1.7";
    update.version = "0.1.8";
    update.package = {url, signature_};
    return update;
  }

  TempDir root_;
  UpdateServer server_;
  std::string signature_;
};

TEST_F(UpdateFlow, ChecksThenDownloadsAndVerifiesTheNewerVersion) {
  const auto package = make_package("0.1.8");
  // When the offered version equals the current 0.1.7, the check succeeds but returns an empty
  // optional.
  publish("0.1.7", package, update_key_);
  auto same = check_for_update(server_.url("/latest.json"), "0.1.7");
  ASSERT_TRUE(same) << same.error().message;
  EXPECT_FALSE(same->has_value());

  publish("0.1.8", package, update_key_);
  auto update = check_for_update(server_.url("/latest.json"), "0.1.7");
  ASSERT_TRUE(update) << update.error().message;
  ASSERT_TRUE(update->has_value());
  EXPECT_EQ((*update)->version, "0.1.8");
  EXPECT_EQ((*update)->notes, "New timeline");

  std::optional<std::uint64_t> announced;
  std::size_t received = 0;
  int finished = 0;
  // The three callbacks record the announced total, add up the received chunks and count
  // completions. After a full download the total and the sum must both equal the package size, and
  // completion must be reported exactly once.
  DownloadProgress progress{[&](std::optional<std::uint64_t> n) { announced = n; },
                            [&](std::size_t n) { received += n; }, [&] { ++finished; }};
  auto verified = download(**update, progress);
  ASSERT_TRUE(verified) << verified.error().message;
  EXPECT_EQ(contents_of(verified->file()), package);
  EXPECT_EQ(announced, package.size());
  EXPECT_EQ(received, package.size());
  EXPECT_EQ(finished, 1);
}

TEST_F(UpdateFlow, RefusesPackagesTheUpdateKeyDidNotSign) {
  const auto package = make_package("0.1.8");
  // A manifest pointing to a package signed by the other key still offers an update; the refusal
  // comes only when the package is downloaded.
  publish("0.1.8", package, other_key_);
  auto update = check_for_update(server_.url("/latest.json"), "0.1.7");
  ASSERT_TRUE(update && update->has_value());
  auto by_other = download(**update);
  ASSERT_FALSE(by_other);
  EXPECT_NE(by_other.error().message.find("another key"), std::string::npos) << by_other.error().message;

  publish("0.1.8", package, update_key_);
  auto tampered = package;
  // Flipping the lowest bit of the middle byte keeps the length unchanged but breaks the signature
  // over the contents.
  tampered[tampered.size() / 2] ^= 1;
  server_.serve("/vellumora.tar.gz", {200, std::string(tampered.begin(), tampered.end())});
  // update_for reuses the signature of the untampered package that was just published.
  auto refused = download(update_for(server_.url("/vellumora.tar.gz")));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("does not match the update key"), std::string::npos);
}

// An older release, validly signed, offered by a manifest that claims a newer version: the signed
// trusted comment names the release it was made for, so it is refused (no downgrade).
TEST_F(UpdateFlow, RefusesAPackageSignedForAnotherRelease) {
  const auto old_package = make_package("0.1.6");
  const fs::path file = dir_->path() / "old.tar.gz";
  write_file(file, std::string(old_package.begin(), old_package.end()));
  const std::string old_signature = sign(update_key_, file, false, release_comment("0.1.6"));
  server_.serve("/old.tar.gz", {200, std::string(old_package.begin(), old_package.end())});
  // The old package is offered under 0.1.9, so the check treats it as newer. Only the download, by
  // comparing the trusted comment, refuses it, and its message names the release the signature was
  // made for.
  server_.serve("/latest.json", {200, manifest("0.1.9", server_.url("/old.tar.gz"), old_signature)});
  auto update = check_for_update(server_.url("/latest.json"), "0.1.7");
  ASSERT_TRUE(update && update->has_value());
  auto refused = download(**update);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("signed for another release"), std::string::npos) << refused.error().message;
  EXPECT_NE(refused.error().message.find("vellumora 0.1.6"), std::string::npos);
}

TEST_F(UpdateFlow, FollowsRedirectsOnlyToAllowedAddresses) {
  const auto package = make_package("0.1.8");
  publish("0.1.8", package, update_key_, "/files/v0.1.8.tar.gz");
  // A relative Location on the same server is followed, so the verified download succeeds through
  // the 302.
  server_.serve("/moved.tar.gz", {302, "", "/files/v0.1.8.tar.gz"});
  auto moved = download(update_for(server_.url("/moved.tar.gz")));
  ASSERT_TRUE(moved) << moved.error().message;

  // An absolute http Location must be refused by the redirect rule, so a download never goes to
  // that host.
  server_.serve("/away.tar.gz", {302, "", "http://updates.example/v0.1.8.tar.gz"});
  auto away = fetch(server_.url("/away.tar.gz"));
  ASSERT_FALSE(away);
  EXPECT_NE(away.error().message.find("redirected to is not https"), std::string::npos) << away.error().message;
}

TEST_F(UpdateFlow, ReportsServerAndTransferFailures) {
  server_.serve("/broken.json", {500, "oops"});
  server_.serve("/malformed.json", {200, R"({"version":"0.1.8"})"});
  // One byte over the manifest bound.
  server_.serve("/huge.json", {200, std::string(MANIFEST_LIMITS.max_bytes + 1, ' ')});
  // Headers promising 200,000 bytes, half of them, and the connection closes.
  RawServer cutting([](RawServer& server, int client) {
    server.send_all(client, "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\nConnection: close\r\n\r\n" +
                                std::string(100000, 'x'));
  });
  // Each url is paired with a fragment its error message must contain. The failures are: two error
  // statuses, a manifest without platforms, a body one byte over the bound, a port with nothing
  // listening, and a body cut off halfway.
  const std::pair<std::string, std::string> cases[] = {
      {server_.url("/missing.json"), "answered 404"},
      {server_.url("/broken.json"), "answered 500"},
      {server_.url("/malformed.json"), "has no \"platforms\""},
      {server_.url("/huge.json"), "holds more than"},
      {"http://127.0.0.1:" + std::to_string(closed_port()) + "/latest.json", "cannot be reached"},
      {cutting.url("/latest.json"), "broke off"},
  };
  for (const auto& [url, expected] : cases) {
    auto result = check_for_update(url, "0.1.7");
    ASSERT_FALSE(result) << url;
    EXPECT_NE(result.error().message.find(expected), std::string::npos) << url << " → " << result.error().message;
  }

  int finished = 0;
  std::size_t received = 0;
  auto cut = fetch(cutting.url("/vellumora.tar.gz"),
                              {nullptr, [&](std::size_t n) { received += n; }, [&] { ++finished; }});
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.error().message.find("broke off"), std::string::npos) << cut.error().message;
  EXPECT_EQ(finished, 0);
  EXPECT_LE(received, 100000u);
}

TEST_F(UpdateFlow, StopsWhenCancelled) {
  // The body is 4 << 20 = 4,194,304 bytes. The first received chunk cancels, so the transfer stops
  // with data still pending and finished is never called.
  server_.serve("/big.tar.gz", {200, std::string(4 << 20, 'p')});
  Cancellation cancel;
  int finished = 0;
  auto result = fetch(server_.url("/big.tar.gz"),
                                 {nullptr, [&](std::size_t) { cancel.cancel(); }, [&] { ++finished; }}, &cancel);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "the download was cancelled");
  EXPECT_EQ(finished, 0);
}

// A server that never stops sending, without a Content-Length: the download is refused at its
// size bound, held on disk beside the installation (not in memory) and gone with the refusal.
TEST_F(UpdateFlow, RefusesAnEndlessBodyAtItsBound) {
  // Sends headers with no Content-Length, then 64 KiB blocks until send_all fails, which happens
  // when the client closes or the server is stopping.
  RawServer endless([](RawServer& server, int client) {
    if (!server.send_all(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
    const std::string block(64 * 1024, 'e');
    while (server.send_all(client, block)) {
    }
  });
  publish("0.1.8", make_package("0.1.8"), update_key_);
  std::size_t received = 0;
  auto refused = download(update_for(endless.url("/vellumora.tar.gz")), {nullptr, [&](std::size_t n) { received += n; }, nullptr},
                          {std::uint64_t{8} << 20, std::chrono::minutes(1)});
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("holds more than 8388608 bytes"), std::string::npos) << refused.error().message;
  EXPECT_LE(received, std::size_t{8} << 20);
  // The parent of app() must hold only the installation folder itself, so the partial download was
  // removed together with the refusal.
  EXPECT_EQ(beside_installation(), std::vector<std::string>{"vellumora"});
}

// A server that trickles a byte now and then never trips the stall timeout; the overall deadline
// ends the transfer, in the headers as in the body.
TEST_F(UpdateFlow, GivesUpOnATrickleAtTheDeadline) {
  // Builds a talk callback that sends head, then one byte every 100 ms until the client goes away.
  // With X-Slow the bytes extend an unfinished header line. With Content-Length they begin a
  // 100,000-byte body that would need about 10,000 seconds at that rate.
  const auto trickle = [](std::string head) {
    return [head](RawServer& server, int client) {
      if (!server.send_all(client, head)) return;
      while (server.send_all(client, "x")) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
  };
  RawServer in_headers(trickle("HTTP/1.1 200 OK\r\nX-Slow: "));
  RawServer in_body(trickle("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"));
  for (const RawServer* server : {&in_headers, &in_body}) {
    // With a 700 ms deadline only about seven bytes arrive, so the deadline ends the transfer long
    // before the body or headers could finish.
    auto result = fetch_manifest(server->url("/latest.json"), nullptr, {MANIFEST_LIMITS.max_bytes, std::chrono::milliseconds(700)});
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("did not send " + server->url("/latest.json") + " within 700 ms"), std::string::npos)
        << result.error().message;
  }
}

TEST(UpdateTls, RefusesAServerWhoseCertificateTheSystemDoesNotTrust) {
  // A self-signed certificate for 127.0.0.1: the right name, but no trusted authority signed it.
  TempDir dir;
  const fs::path cert = dir.path() / "cert.pem", key = dir.path() / "key.pem";
  process::RunOptions openssl;
  openssl.program = "openssl";
  openssl.args = {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", key.string(), "-out", cert.string(), "-days", "2", "-subj", "/CN=127.0.0.1",
                  "-addext", "subjectAltName=IP:127.0.0.1"};
  auto made = process::run(openssl);
  ASSERT_TRUE(made && made->exit.success());
  process::RunOptions probe;
  // The probe process prints the check's answer and exits 0 even when the check fails. Success
  // here only means the probe ran; the printed message must show the refused certificate.
  probe.program = UPDATER_TLS_PROBE;
  probe.args = {cert.string(), key.string()};
  auto ran = process::run(probe);
  ASSERT_TRUE(ran);
  const std::string message(ran->out.begin(), ran->out.end());
  ASSERT_TRUE(ran->exit.success()) << message << std::string(ran->err.begin(), ran->err.end());
  EXPECT_NE(message.find("cannot be reached at https://127.0.0.1:"), std::string::npos) << message;
  EXPECT_NE(message.find("certificate"), std::string::npos) << message;
}

TEST(UpdateAddressRule, RefusesHttpBeforeConnecting) {
  // Port 9 (discard) is never contacted: the address is refused first.
  auto result = fetch_manifest("http://updates.example:9/latest.json");
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("is not https"), std::string::npos);
}

}  // namespace
}  // namespace platform::updater
