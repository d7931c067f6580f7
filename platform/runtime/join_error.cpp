#include "platform/runtime/join_error.hpp"

#include "platform/core/json.hpp"

namespace platform::runtime {

std::string JoinError::describe() const {
  std::string text = "task " + std::to_string(id);
  if (kind == cancelled) return text + " was cancelled";
  if (!message) return text + " panicked";
  // A JSON string literal is a quoted text with every special character escaped; bytes that
  // are not UTF-8 become U+FFFD rather than breaking the answer that carries this text.
  return text + " panicked with message " +
         Json(*message).dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace platform::runtime
