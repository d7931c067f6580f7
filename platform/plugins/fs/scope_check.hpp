#pragma once
// The file scope of one call and the check of a requested path against it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/channel/command.hpp"
#include "platform/paths/base_directory.hpp"
#include "platform/paths/path_scope.hpp"
#include "platform/plugins/fs/file_access.hpp"

namespace platform::plugins::files {

// The path as errors show it: cut after a few hundred bytes.
std::string shown_path(std::string_view path);

// The grants of one call as plain values, taken while its handler runs: the entries of the
// command scopes that admitted it and of the plugin scope, and the application identifier their
// bases resolve under.
struct GrantedScope {
  std::vector<Json> allow;
  std::vector<Json> deny;
  std::string identifier;
};
GrantedScope granted_scope(const CommandCall& request);

// The grants as one scope of canonical folders (this reads the file system); none admits nothing.
Result<paths::PathScope> scope_of(const GrantedScope& granted);

// `requested` must be absolute, or relative to `base_dir` when one is given; it is then made
// canonical and must be admitted by `scope`. Refusals name the path as the caller wrote it.
Result<CheckedPath> check_path(const paths::PathScope& scope, std::string_view requested,
                               std::optional<paths::BaseDirectory> base_dir,
                               std::string_view app_identifier);

}  // namespace platform::plugins::files
