// Peak memory of an update download: a loopback server sends a 200 MiB package (with and without
// a Content-Length) and the updater streams it into a package file, hashing it. Reports the peak
// resident size before and after; never fails on a number. Needs a build with
// VELLUMORA_UPDATE_ALLOW_LOOPBACK_HTTP (the default preset).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/updater/address.hpp"
#include "platform/updater/http.hpp"

namespace {

constexpr std::size_t PACKAGE_BYTES = std::size_t{200} << 20;

// The peak resident size since the last reset (VmHWM), in MiB.
double peak_mib() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  double kib = 0;
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
  if (status) std::fclose(status);
  return kib / 1024.0;
}

void reset_peak() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// Serves one request with `PACKAGE_BYTES` bytes, announced or not, on a port it picks.
class OneShotServer {
 public:
  explicit OneShotServer(bool announce) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len);
    ::listen(listener_, 1);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this, announce] {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      char request[4096];
      [[maybe_unused]] auto got = ::read(client, request, sizeof request);
      std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
      if (announce) head += "Content-Length: " + std::to_string(PACKAGE_BYTES) + "\r\n";
      head += "\r\n";
      const std::string block(1 << 20, 'p');
      bool ok = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      for (std::size_t sent = 0; ok && sent < PACKAGE_BYTES; sent += block.size())
        ok = ::send(client, block.data(), block.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(block.size());
      ::close(client);
    });
  }
  ~OneShotServer() {
    ::shutdown(listener_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/package.tar.gz"; }

 private:
  int listener_ = -1;
  unsigned port_ = 0;
  std::thread thread_;
};

}  // namespace

int main() {
  namespace up = platform::updater;
  if (!up::loopback_http_allowed()) {
    std::puts("skipped: this build refuses http to loopback (use the default preset's build)");
    return 0;
  }
  // The working folder, on a disk: the system's temporary folder may be memory.
  const std::filesystem::path folder = std::filesystem::current_path();
  for (bool announce : {true, false}) {
    reset_peak();
    const double before = peak_mib();
    OneShotServer server(announce);
    auto file = up::PackageFile::create(folder);
    if (!file) return std::puts(file.error().message.c_str()), 1;
    const auto start = std::chrono::steady_clock::now();
    auto done = up::download_package(server.url(), *file, {});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("200 MiB download, %s: %s, %.0f MiB in %.2f s; peak RSS %.1f MiB (before %.1f MiB)\n",
                announce ? "with Content-Length" : "without Content-Length",
                done ? "complete" : done.error().message.c_str(),
                static_cast<double>(file->size()) / (1 << 20), took.count(), peak_mib(), before);
  }
  return 0;
}
