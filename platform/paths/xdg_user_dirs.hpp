#pragma once
// The user directories that xdg-user-dirs keeps in $XDG_CONFIG_HOME/user-dirs.dirs: shell
// assignments of the form XDG_DOWNLOAD_DIR="$HOME/Downloads" or XDG_DOWNLOAD_DIR="/abs/path".
#include <optional>
#include <string>
#include <string_view>

namespace platform::paths {

// The value assigned to XDG_<key>_DIR in `file_text`, with "$HOME" expanded to `home`; none
// when the key is absent or its value is of neither form. The last assignment wins.
std::optional<std::string> find_user_dir(std::string_view file_text, std::string_view key,
                                         std::string_view home);

}  // namespace platform::paths
