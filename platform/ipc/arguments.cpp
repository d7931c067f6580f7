#include "platform/ipc/command.hpp"

namespace platform {

Result<const Json*> find_argument(std::string_view command, const InvokeBody& body,
                                  std::string_view key) {
  const auto* json = std::get_if<Json>(&body);
  if (json == nullptr) {
    return fail("command " + std::string(command) + " expected a value for key " +
                    std::string(key) + " but the IPC call used a bytes payload",
                "ipc");
  }
  if (!json->is_object()) return nullptr;
  auto it = json->find(key);
  return it == json->end() ? nullptr : &*it;
}

std::string invalid_args(std::string_view key, std::string_view command,
                         std::string_view description) {
  std::string text = "invalid args `";
  text += key;
  text += "` for command `";
  text += command;
  text += "`: ";
  text += description;
  return text;
}

}  // namespace platform
