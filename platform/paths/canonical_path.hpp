#pragma once
// The one spelling of a path that the kernel would reach: absolute, every symbolic link of the
// part that exists followed, ".." taken back on the real parent, the part that does not exist
// yet appended in normal form. Two spellings of one file give one text, and a scope decision
// made on this text cannot be dodged by "..", "./", doubled slashes or links.
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace platform::paths {

// Fails (source "errno" for the system's refusals) on an empty or relative path, a NUL byte,
// a loop of links, a name or path too long, a component that is not a folder, or a folder that
// may not be searched.
Result<std::string> canonical_path(std::string_view absolute_path);

}  // namespace platform::paths
