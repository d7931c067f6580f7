#pragma once
// Runs one child process to its end and hands back how it ended and everything it wrote.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::process {

struct RunOptions {
  // A name without "/" is looked up along PATH; a path with "/" is used as it is.
  std::string program;
  std::vector<std::string> args;  // after argv[0], which is `program`
  // The child gets the environment as it is at the moment of the call, less these names.
  std::vector<std::string> env_remove;
  // Where the child starts; when it cannot go there, the start fails. None: our own directory.
  std::optional<std::string> working_directory;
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

// Standard input is /dev/null; standard output and error are read together to their end, with
// no size limit; then the child is waited for, without a time limit. Fails when the child cannot
// be started (a text holding a NUL byte is refused before that) or its output cannot be read;
// the child is waited for in every case.
Result<Completed> run(const RunOptions& options);

}  // namespace platform::process
