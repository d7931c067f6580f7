#include "platform/process/run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/process/fd.hpp"

extern char** environ;

namespace platform::process {
namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Waits for the child when nothing else did, so no path leaves a zombie behind.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) (void)wait();
  }

  Result<int> wait() {
    int status = 0;
    pid_t pid = std::exchange(pid_, -1);
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) return std::unexpected(errno_error(errno, "cannot wait for the child"));
    }
    return status;
  }

 private:
  pid_t pid_;
};

class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = ::posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_) ::posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  bool ok() const { return ok_; }
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

bool holds_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// Keeps the descriptor clear of 0, 1 and 2, which the child's file actions overwrite.
Result<UniqueFd> above_standard(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return std::unexpected(errno_error(errno, "cannot move a pipe descriptor"));
  return UniqueFd(moved);
}

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    return std::unexpected(errno_error(errno, "cannot create a pipe"));
  }
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  auto read = above_standard(std::move(read_end));
  if (!read) return std::unexpected(read.error());
  auto write = above_standard(std::move(write_end));
  if (!write) return std::unexpected(write.error());
  return Pipe{std::move(*read), std::move(*write)};
}

std::vector<std::string> child_environment(const std::vector<std::string>& remove) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    if (std::find(remove.begin(), remove.end(), name) != remove.end()) continue;
    entries.emplace_back(text);
  }
  return entries;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

// Reads both pipes as they fill, so a child that fills one while we wait on the other cannot
// stall either side.
Result<void> drain(UniqueFd& out, UniqueFd& err, Completed& completed) {
  struct Stream {
    UniqueFd* fd;
    std::vector<std::uint8_t>* bytes;
  };
  Stream streams[] = {{&out, &completed.out}, {&err, &completed.err}};
  for (;;) {
    pollfd polled[2];
    Stream* owners[2];
    nfds_t count = 0;
    for (auto& stream : streams) {
      if (!stream.fd->valid()) continue;
      polled[count] = pollfd{stream.fd->get(), POLLIN, 0};
      owners[count] = &stream;
      ++count;
    }
    if (count == 0) return {};
    if (::poll(polled, count, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error(errno, "cannot wait for the child's output"));
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (polled[i].revents == 0) continue;
      auto& bytes = *owners[i]->bytes;
      std::size_t had = bytes.size();
      bytes.resize(had + kReadChunk);
      ssize_t got = ::read(polled[i].fd, bytes.data() + had, kReadChunk);
      bytes.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
      if (got == 0) {
        owners[i]->fd->reset();
      } else if (got < 0 && errno != EINTR && errno != EAGAIN) {
        return std::unexpected(errno_error(errno, "cannot read the child's output"));
      }
    }
  }
}

Exit decode(int status) {
  if (WIFSIGNALED(status)) return Exit{Exit::Kind::signaled, WTERMSIG(status)};
  return Exit{Exit::Kind::exited, WEXITSTATUS(status)};
}

}  // namespace

Result<Completed> run(const RunOptions& options) {
  if (holds_nul(options.program)) return fail("the program path holds a NUL byte", "process");
  for (const auto& arg : options.args) {
    if (holds_nul(arg)) return fail("an argument holds a NUL byte", "process");
  }
  if (options.working_directory && holds_nul(*options.working_directory)) {
    return fail("the working directory holds a NUL byte", "process");
  }

  std::vector<std::string> argv_texts;
  argv_texts.reserve(options.args.size() + 1);
  argv_texts.push_back(options.program);
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  auto argv = pointers(argv_texts);
  auto env_texts = child_environment(options.env_remove);
  auto envp = pointers(env_texts);

  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) return std::unexpected(err.error());

  FileActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return fail("cannot prepare the child", "process");
  int code = ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null",
                                                O_RDONLY, 0);
  if (code == 0) code = ::posix_spawn_file_actions_adddup2(actions.get(), out->write.get(), STDOUT_FILENO);
  if (code == 0) code = ::posix_spawn_file_actions_adddup2(actions.get(), err->write.get(), STDERR_FILENO);
  if (code == 0 && options.working_directory) {
    code = ::posix_spawn_file_actions_addchdir_np(actions.get(), options.working_directory->c_str());
  }
  // The child starts with no blocked signals and with SIGPIPE at its default, whatever this
  // process chose for itself.
  sigset_t signals;
  sigemptyset(&signals);
  if (code == 0) code = ::posix_spawnattr_setsigmask(attributes.get(), &signals);
  sigaddset(&signals, SIGPIPE);
  if (code == 0) code = ::posix_spawnattr_setsigdefault(attributes.get(), &signals);
  if (code == 0) {
    code = ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (code != 0) return std::unexpected(errno_error(code, "cannot prepare the child"));

  pid_t pid = -1;
  bool bare_name = options.program.find('/') == std::string::npos;
  code = bare_name ? ::posix_spawnp(&pid, options.program.c_str(), actions.get(),
                                    attributes.get(), argv.data(), envp.data())
                   : ::posix_spawn(&pid, options.program.c_str(), actions.get(),
                                   attributes.get(), argv.data(), envp.data());
  if (code != 0) return std::unexpected(errno_error(code, "cannot start " + options.program));

  Child child(pid);
  out->write.reset();
  err->write.reset();
  Completed completed;
  auto drained = drain(out->read, err->read, completed);
  out->read.reset();
  err->read.reset();
  auto status = child.wait();
  if (!drained) return std::unexpected(drained.error());
  if (!status) return std::unexpected(status.error());
  completed.exit = decode(*status);
  return completed;
}

}  // namespace platform::process
