#pragma once
// The user's and the application's base directories, named as the file plugin's path variables
// name them ("$DOWNLOAD", "$APPDATA", ...). Resolved afresh on every call from the environment
// and the XDG user-directory file, so a changed HOME or XDG_* variable takes effect at once.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace platform::paths {

enum class BaseDirectory {
  app_cache, app_config, app_data, app_local_data, app_log,
  audio, cache, config, data, desktop, document, download, executable, font, home,
  local_data, log, picture, public_share, resource, runtime, temp, template_files, video,
};

struct BaseVariable {
  BaseDirectory base;
  std::string_view variable;  // "$DOWNLOAD"
};

// Every base with its variable, in the variables' byte order.
std::span<const BaseVariable> base_variables();

std::string_view variable_of(BaseDirectory base);

// Exactly a variable as written in scope patterns: "$DOWNLOAD".
std::optional<BaseDirectory> base_from_variable(std::string_view variable);

// What a page may name a base by: the variable ("$APPDATA"), or its name without the "$" in any
// case, underscores ignored ("AppData", "app_data", "appdata"); "Executable" names "$EXE".
std::optional<BaseDirectory> parse_base(std::string_view text);

// The base's absolute, lexically normal path (not canonicalised: it may not exist, or be a
// link). The application bases lie under `app_identifier`, which must be one plain name.
// Fails with a text naming the variable when the base is unset, disabled or unavailable.
Result<std::string> base_directory(BaseDirectory base, std::string_view app_identifier);

}  // namespace platform::paths
