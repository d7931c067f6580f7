#pragma once
// Runs one child process to its end and hands back how it ended and everything it wrote.
#include <cstdint>
#include <expected>
#include <optional>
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

struct Exit {
  enum class Kind { exited, signaled };
  Kind kind = Kind::exited;
  int value = 0;  // the exit status, or the number of the signal that ended the child

  bool success() const { return kind == Kind::exited && value == 0; }
};

struct Completed {
  Exit exit;
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> err;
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
// input is written; then the child is waited for, without a time limit. A text holding a NUL
// byte is refused before anything starts. The child is waited for in every case.
RunResult run(const RunOptions& options);

}  // namespace platform::process
