#pragma once
// How a blocking job can fail to hand back its value.
#include <cstdint>
#include <optional>
#include <string>

namespace platform::runtime {

struct JoinError {
  std::uint64_t id = 0;  // the runtime's number for the job
  enum Kind { cancelled, panicked } kind = cancelled;
  std::optional<std::string> message;  // what() of the exception that ended a panicked job

  // "task N was cancelled", "task N panicked", or "task N panicked with message "<text>"" with
  // the text's special characters escaped.
  std::string describe() const;
};

}  // namespace platform::runtime
