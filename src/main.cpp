// The process entry: the usual process set-up, then run.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "src/lib/run.hpp"

namespace {

// A closed standard stream would let the next file we open become fd 0, 1 or 2.
void reopen_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1) {
      int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      if (null >= 0 && null != fd) {
        dup2(null, fd);
        close(null);
      }
    }
  }
}

}  // namespace

int main() {
  reopen_closed_standard_streams();
  signal(SIGPIPE, SIG_IGN);
  // The main thread is not named: on Linux its name is the process's, which ps, pgrep, killall
  // and system monitors go by. Failure reports still call it "main".
  vellumora::run();
}
