#pragma once
// Runs one child process to its end and hands back how it ended and what it wrote.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::process {

// Linux refuses one argument (or environment entry) of this many bytes or more, its NUL
// included: MAX_ARG_STRLEN with 4 KiB pages, the smallest it gets.
inline constexpr std::size_t MAX_ARGUMENT_BYTES = 32 * 4096;

// The file that starting `program` from our own working directory runs, as an absolute path:
// a path with "/" is joined to our working directory when relative; a bare name is looked up
// along PATH (a default search path when PATH is unset; an empty or relative entry is taken
// from our working directory) and gives the first regular file we may execute. Fails for the
// empty text and for a bare name found nowhere.
Result<std::string> resolve_program(std::string_view program);

// What becomes of one output stream of the child. Each stream is read to its end, whatever is
// kept of it, so the child never waits on a full pipe.
struct Output {
  enum class Keep {
    whole,       // in `Completed`
    on_success,  // in `Completed` only when the child exits with status 0; until then in an
                 // unnamed file of the system temporary directory, or in memory where no file
                 // can be made there
    none,        // dropped as it is read
  };
  Keep keep = Keep::whole;
  // Sees every piece as it is read, in order, whatever is kept.
  std::function<void(std::span<const std::uint8_t>)> reader;
};

struct RunOptions {
  // Resolved by `resolve_program` before anything else, so the working directory below never
  // changes which file runs. argv[0] is the text as given.
  std::string program;
  std::vector<std::string> args;  // after argv[0], which is `program`
  // The child gets the environment as it is at the moment of the call, less these names.
  std::vector<std::string> env_remove;
  // Where the child starts; when it cannot go there, the start fails. None: our own directory.
  std::optional<std::string> working_directory;
  // None: standard input is /dev/null. Otherwise a pipe that carries these bytes, then ends;
  // a child that stops reading early is not a failure.
  std::optional<std::string> input;
};

// What becomes of standard output and of standard error.
struct Outputs {
  Output out;
  Output err;
};

struct Exit {
  enum class Kind { exited, signaled };
  Kind kind = Kind::exited;
  int value = 0;  // the exit status, or the number of the signal that ended the child

  bool success() const { return kind == Kind::exited && value == 0; }
};

struct Completed {
  Exit exit;
  std::vector<std::uint8_t> out;  // what `Outputs::out` keeps
  std::vector<std::uint8_t> err;  // what `Outputs::err` keeps
};

struct RunFailure {
  enum class Stage {
    start,   // nothing ran: the child could not be prepared or started
    output,  // the child ran, but its input could not be written or its output read
    wait,    // the child could not be waited for
  };
  Stage stage = Stage::start;
  Error error;
};

using RunResult = std::expected<Completed, RunFailure>;

// Standard output and error are read together to their end, with no size limit, while the
// input is written; a stream's reader runs on the calling thread; then the child is waited for, without a time limit. A text holding a NUL
// byte is refused before anything starts. The child is waited for in every case.
RunResult run(const RunOptions& options, const Outputs& outputs = {});

}  // namespace platform::process
