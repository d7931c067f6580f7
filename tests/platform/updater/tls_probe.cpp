// Checks for an update at a stand-in https server with the given certificate and key (PEM files)
// and prints what the check answered. A program of its own, leaving with _exit: in the sanitizer
// build the leak checker crashes at exit on the thread storage of the dynamically loaded TLS
// module (GnuTLS, through glib-networking), so the TLS handshake stays out of the test process.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/updater/updater.hpp"
#include "tests/platform/updater/update_server.hpp"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string answer;
  {
    updater_test::UpdateServer https(argv[1], argv[2]);
    https.serve("/latest.json", {200, R"({"version":"0.1.8","platforms":{}})"});
    auto result = platform::updater::check_for_update(https.url("/latest.json"), "0.1.7");
    answer = result ? "fetched" : result.error().message;
  }
  std::fwrite(answer.data(), 1, answer.size(), stdout);
  std::fflush(stdout);
  ::_exit(0);
}
