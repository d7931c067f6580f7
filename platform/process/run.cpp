/*
 * Starts a program as a child through posix_spawn and collects what it writes. run resolves the
 * program against PATH, builds argument and environment lists, connects input to a pipe or
 * /dev/null and both outputs to pipes, and spawns with a clean signal state. One poll loop then
 * feeds the input and drains both outputs, after which the child is reaped and its exit decoded;
 * output kept only on success waits in an unnamed temporary file until the exit is known.
 */
#include "platform/process/run.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <span>
#include <string_view>
#include <utility>

#include "platform/paths/temp_directory.hpp"
#include "platform/process/fd.hpp"

extern char** environ;

namespace platform::process {
namespace {

// Each read from an output pipe takes at most this many bytes; each write to the input pipe offers
// at most WRITE_CHUNK.
constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr std::size_t WRITE_CHUNK = 64 * 1024;

// Waits for the child when nothing else did, so no path leaves a zombie behind.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) (void)wait();
  }

  // Clears pid_ before waiting, so the destructor never waits a second time even when this fails;
  // waitpid is retried while a signal interrupts it.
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
  // ok_ records whether init succeeded, so destroy runs only on an initialised object and run
  // refuses to spawn when it is false.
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
  // Example: with this process's standard input closed, pipe2 can hand out 0, and a pipe end there
  // would be overwritten by the dup2 that sets the child's input. The low descriptor closes when
  // `fd` goes out of scope.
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
  // Both ends are close-on-exec, so the child gets them only through its dup2 file actions.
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
  // A name matches only exactly, taken up to the first "="; an entry with no "=" is compared
  // whole.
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
  // Leaves room for the null terminator argv and envp need; the pointers stay valid only while
  // `texts` is not resized or destroyed.
  list.reserve(texts.size() + 1);
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

RunFailure failure(RunFailure::Stage stage, Error error) { return {stage, std::move(error)}; }

// A write into a pipe whose reader is gone raises SIGPIPE, which would end this process; while
// a child's input is written the signal is held on this thread, and one it raised is taken
// back before the old mask returns.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    held_ = ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_) == 0;
  }
  ~SigpipeHeld() {
    if (!held_) return;
    const timespec none{0, 0};
    // A zero timeout makes this poll for a pending SIGPIPE instead of waiting, taking each one so
    // that restoring the mask cannot deliver it.
    while (::sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t old_{};
  bool held_ = false;
};

// Where the bytes of one output pipe go as they are read.
struct Stream {
  UniqueFd* fd;
  const Output* how;
  std::vector<std::uint8_t>* kept;
  UniqueFd spill;  // holds the bytes of `Keep::on_success` until the child has ended
};

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return std::unexpected(errno_error(errno, "cannot keep the child's output"));
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return {};
}

Result<void> deliver(Stream& stream, std::span<const std::uint8_t> piece) {
  if (stream.how->reader) stream.how->reader(piece);
  if (stream.how->keep == Output::Keep::none) return {};
  // A spill file exists only for on_success streams whose temporary file could be made; any other
  // keeping goes to memory.
  if (stream.spill.valid()) return write_all(stream.spill.get(), piece);
  stream.kept->insert(stream.kept->end(), piece.begin(), piece.end());
  return {};
}

// Feeds the input and reads both output pipes as they become ready, so a child that fills one
// pipe while we wait on another cannot stall either side.
Result<void> exchange(UniqueFd& in, std::string_view input, std::span<Stream> streams) {
  std::vector<std::uint8_t> chunk(READ_CHUNK);
  std::size_t written = 0;
  for (;;) {
    pollfd polled[3];
    // owners stays null for the input slot, which is how the loop below tells the write end from
    // the read ends.
    Stream* owners[3] = {};
    nfds_t count = 0;
    if (in.valid()) polled[count++] = pollfd{in.get(), POLLOUT, 0};
    for (auto& stream : streams) {
      if (!stream.fd->valid()) continue;
      polled[count] = pollfd{stream.fd->get(), POLLIN, 0};
      owners[count] = &stream;
      ++count;
    }
    // Ends only once the input is fully written or abandoned and both outputs have reached end of
    // file.
    if (count == 0) return {};
    if (::poll(polled, count, -1) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(errno_error(errno, "cannot wait for the child's output"));
    }
    for (nfds_t i = 0; i < count; ++i) {
      // POLLHUP and POLLERR count as ready too: the read or write that follows reports the end or
      // the error.
      if (polled[i].revents == 0) continue;
      if (owners[i] == nullptr) {
        // The write end is non-blocking: this writes what fits and never stalls the reading.
        ssize_t put = ::write(in.get(), input.data() + written,
                              std::min(input.size() - written, WRITE_CHUNK));
        if (put >= 0) {
          written += static_cast<std::size_t>(put);
          // An empty input goes as a zero-byte write, which returns 0 and closes the pipe at once,
          // so the child sees end of input.
          if (written == input.size()) in.reset();
        } else if (errno == EPIPE) {
          in.reset();  // the child closed its input: what it read is its own affair
        } else if (errno != EINTR && errno != EAGAIN) {
          return std::unexpected(errno_error(errno, "cannot write the child's input"));
        }
        continue;
      }
      ssize_t got = ::read(polled[i].fd, chunk.data(), chunk.size());
      if (got > 0) {
        auto delivered = deliver(*owners[i], std::span(chunk).first(static_cast<std::size_t>(got)));
        if (!delivered) return delivered;
      } else if (got == 0) {
        owners[i]->fd->reset();
      } else if (errno != EINTR && errno != EAGAIN) {
        return std::unexpected(errno_error(errno, "cannot read the child's output"));
      }
    }
  }
}

// An unnamed file, gone with its last descriptor; none where the directory takes no file.
UniqueFd unnamed_file(const std::string& directory) {
  // An empty directory name means no spill file, and the stream keeps its bytes in memory.
  if (directory.empty()) return {};
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return UniqueFd(fd);
  // Some file systems have no unnamed files: a named one is removed at once.
  std::string pattern = directory + (directory.back() == '/' ? "" : "/") + "vellumora-output-XXXXXX";
  fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return {};
  ::unlink(pattern.c_str());
  return UniqueFd(fd);
}

Result<void> read_back(const UniqueFd& file, std::vector<std::uint8_t>& bytes) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    return std::unexpected(errno_error(errno, "cannot read the child's kept output"));
  }
  // The size comes from fstat and pread starts at offset 0, so the file position left at the end
  // by the spill writes does not matter.
  bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(file.get(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 before the size is reached would loop forever, so it is reported as EIO.
    if (got <= 0) return std::unexpected(errno_error(got < 0 ? errno : EIO, "cannot read the child's kept output"));
    done += static_cast<std::size_t>(got);
  }
  return {};
}

// What a stream kept on success only becomes once the child has ended.
Result<void> settle(Stream& stream, bool success) {
  if (stream.how->keep != Output::Keep::on_success) return {};
  // Dropped bytes also give back their memory by swapping with an empty vector.
  if (!success) {
    std::vector<std::uint8_t>().swap(*stream.kept);
    return {};
  }
  if (!stream.spill.valid()) return {};
  return read_back(stream.spill, *stream.kept);
}

Exit decode(int status) {
  // waitpid is called without WUNTRACED, so a status that is not a signal death is taken as a
  // normal exit.
  if (WIFSIGNALED(status)) return Exit{Exit::Kind::signaled, WTERMSIG(status)};
  return Exit{Exit::Kind::exited, WEXITSTATUS(status)};
}

std::string working_directory_now() {
  std::string path(256, '\0');
  // Doubles the buffer on ERANGE, 256 then 512 and so on; any other failure returns empty and
  // leaves errno for the caller.
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

std::string join(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

bool is_executable_file(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to an executable regular file qualifies; AT_EACCESS tests with
  // the effective ids.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string search_path() {
  if (const char* path = std::getenv("PATH")) return path;
  // confstr reports the size including the terminating NUL, which pop_back removes after the copy;
  // a size of 0 falls back to "/bin:/usr/bin".
  std::string fallback(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (fallback.empty()) return "/bin:/usr/bin";
  ::confstr(_CS_PATH, fallback.data(), fallback.size());
  fallback.pop_back();
  return fallback;
}

}  // namespace

Result<std::string> resolve_program(std::string_view program) {
  if (program.empty()) return fail("the program path is empty", "process");
  if (holds_nul(program)) return fail("the program path holds a NUL byte", "process");
  if (program.starts_with('/')) return std::string(program);
  const std::string here = working_directory_now();
  if (here.empty()) return std::unexpected(errno_error(errno, "cannot read the working directory"));
  // A name holding a slash anywhere is relative to the working directory: "bin/tool" under "/w"
  // gives "/w/bin/tool".
  if (program.find('/') != std::string_view::npos) return join(here, program);
  const std::string path = search_path();
  std::string_view rest = path;
  for (;;) {
    const auto colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    // An empty PATH entry stands for the working directory and a relative entry is joined under
    // it; PATH ":/usr/bin" tries "<cwd>/tool" before "/usr/bin/tool".
    std::string candidate = entry.starts_with('/') ? join(entry, program)
                            : entry.empty()        ? join(here, program)
                                                   : join(join(here, entry), program);
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::unexpected(errno_error(ENOENT, "cannot find " + std::string(program)));
}

RunResult run(const RunOptions& options, const Outputs& outputs) {
  using Stage = RunFailure::Stage;
  auto start_failure = [](Error error) { return std::unexpected(failure(Stage::start, std::move(error))); };
  for (const auto& arg : options.args) {
    if (holds_nul(arg)) return start_failure({"an argument holds a NUL byte", "process"});
  }
  if (options.working_directory && holds_nul(*options.working_directory)) {
    return start_failure({"the working directory holds a NUL byte", "process"});
  }
  auto program = resolve_program(options.program);
  if (!program) return start_failure(program.error());

  std::vector<std::string> argv_texts;
  argv_texts.reserve(options.args.size() + 1);
  // argv[0] is the program as the caller wrote it, while the resolved path is what gets started.
  argv_texts.push_back(options.program);
  argv_texts.insert(argv_texts.end(), options.args.begin(), options.args.end());
  auto argv = pointers(argv_texts);
  auto env_texts = child_environment(options.env_remove);
  auto envp = pointers(env_texts);

  std::optional<Pipe> in;
  if (options.input) {
    auto made = make_pipe();
    if (!made) return start_failure(made.error());
    // Only the parent's write end is non-blocking, so exchange can offer a chunk without stalling
    // the reads; the child's end stays blocking.
    if (::fcntl(made->write.get(), F_SETFL, O_NONBLOCK) != 0) {
      return start_failure(errno_error(errno, "cannot prepare the child's input"));
    }
    in = std::move(*made);
  }
  auto out = make_pipe();
  if (!out) return start_failure(out.error());
  auto err = make_pipe();
  if (!err) return start_failure(err.error());

  Completed completed;
  Stream streams[] = {{&out->read, &outputs.out, &completed.out, {}},
                      {&err->read, &outputs.err, &completed.err, {}}};
  for (auto& stream : streams) {
    if (stream.how->keep == Output::Keep::on_success) {
      stream.spill = unnamed_file(paths::system_temp_directory());
    }
  }

  FileActions actions;
  SpawnAttributes attributes;
  if (!actions.ok() || !attributes.ok()) return start_failure({"cannot prepare the child", "process"});
  // Without input the child reads /dev/null and sees end of input at once, not this process's own
  // standard input.
  int code = in ? ::posix_spawn_file_actions_adddup2(actions.get(), in->read.get(), STDIN_FILENO)
                : ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null",
                                                     O_RDONLY, 0);
  if (code == 0) code = ::posix_spawn_file_actions_adddup2(actions.get(), out->write.get(), STDOUT_FILENO);
  if (code == 0) code = ::posix_spawn_file_actions_adddup2(actions.get(), err->write.get(), STDERR_FILENO);
  if (code == 0 && options.working_directory) {
    code = ::posix_spawn_file_actions_addchdir_np(actions.get(), options.working_directory->c_str());
  }
  // Libraries open descriptors without close-on-exec (a web engine's sandbox files, say): the
  // child gets its three standard streams and nothing else of ours.
  if (code == 0) code = ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);
  // The child starts with no blocked signals and with SIGPIPE at its default, whatever this
  // process chose for itself.
  sigset_t signals;
  sigemptyset(&signals);
  // One set serves twice: empty for the mask, then with SIGPIPE added for the defaults, so these
  // calls must stay in this order.
  if (code == 0) code = ::posix_spawnattr_setsigmask(attributes.get(), &signals);
  sigaddset(&signals, SIGPIPE);
  if (code == 0) code = ::posix_spawnattr_setsigdefault(attributes.get(), &signals);
  if (code == 0) {
    code = ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (code != 0) return start_failure(errno_error(code, "cannot prepare the child"));

  pid_t pid = -1;
  code = ::posix_spawn(&pid, program->c_str(), actions.get(), attributes.get(), argv.data(),
                       envp.data());
  if (code != 0) return start_failure(errno_error(code, "cannot start " + options.program));

  // From here every return path reaps the child, by the wait below or by this guard.
  Child child(pid);
  UniqueFd input_end;
  if (in) {
    // Were the parent to keep this read end, writes into the pipe could never fail with EPIPE
    // after the child closed its input.
    in->read.reset();
    input_end = std::move(in->write);
  }
  // A write end still open here would keep exchange from ever seeing end of file on that output.
  out->write.reset();
  err->write.reset();
  Result<void> exchanged;
  {
    std::optional<SigpipeHeld> held;
    // SIGPIPE is held only when there is input to write.
    if (input_end.valid()) held.emplace();
    exchanged = exchange(input_end, options.input.value_or(std::string()), streams);
    // Also covers an exchange that failed part way, so the child sees end of input before the
    // wait.
    input_end.reset();
  }
  // Closing our ends lets a child still writing see a broken pipe rather than stall.
  out->read.reset();
  err->read.reset();
  // The child is reaped even when the exchange failed, and that failure is reported before any
  // wait error.
  auto status = child.wait();
  if (!exchanged) return std::unexpected(failure(Stage::output, exchanged.error()));
  if (!status) return std::unexpected(failure(Stage::wait, status.error()));
  completed.exit = decode(*status);
  for (auto& stream : streams) {
    if (auto settled = settle(stream, completed.exit.success()); !settled) {
      return std::unexpected(failure(Stage::output, settled.error()));
    }
  }
  return completed;
}

}  // namespace platform::process
