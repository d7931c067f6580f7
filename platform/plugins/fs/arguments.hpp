#pragma once
// The file commands' arguments. Failures are complete texts naming the command and the key
// (source "args").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ipc/arguments.hpp"
#include "platform/paths/base_directory.hpp"

namespace platform::plugins::files {

// `path` and the `options` object (absent or null: no options).
struct PathArguments {
  std::string path;
  Json options = Json::object();
  std::optional<paths::BaseDirectory> base_dir;  // options.baseDir
};

Result<PathArguments> path_arguments(const CommandArguments& request);

// options.<key>, `fallback` when absent or null.
Result<bool> option_flag(const CommandArguments& request, const PathArguments& args,
                         std::string_view key, bool fallback);

// An array of byte values 0 to 255, or the raw byte payload itself. Beside a byte payload every
// other argument is read from the request's headers.
Result<std::vector<std::uint8_t>> bytes_argument(const CommandArguments& request, std::string_view key);

}  // namespace platform::plugins::files
