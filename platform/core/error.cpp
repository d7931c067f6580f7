/*
 * Builds an Error tagged "errno" that joins the caller's text with the system's description.
 */
#include "platform/core/error.hpp"

#include <cstring>

namespace platform {

Error errno_error(int err, std::string_view what) {
  std::string message(what);
  message += ": ";
  message += std::strerror(err);
  return Error{std::move(message), "errno"};
}

}  // namespace platform
