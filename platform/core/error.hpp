#pragma once
// Errors travel as values across the program and the platform.
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

struct Error {
  std::string message;
  std::string source;  // the facility that failed ("gtk", "url-pattern", "errno", ...)
};

template <class T = void>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message, std::string source = {}) {
  return std::unexpected<Error>(Error{std::move(message), std::move(source)});
}

// "what: strerror(err)", tagged "errno".
Error errno_error(int err, std::string_view what);

}  // namespace platform
