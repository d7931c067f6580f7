#pragma once
// The file name a download is saved under, made from the name the page or the server suggests,
// as browsers make it: one plain, visible name in the download folder, never a path.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::downloads {

// Room below the file system's 255 bytes for a " (999)" and the engine's partial-file suffix.
inline constexpr std::size_t MAX_NAME_BYTES = 200;
inline constexpr std::string_view FALLBACK_NAME = "download";

// Separators, control and direction-changing characters become "_"; leading and trailing dots
// and spaces go (no hidden files, no "." or ".."); invalid UTF-8 is repaired; a long name is
// shortened before its extension. Never empty.
std::string safe_download_name(std::string_view suggested);

// The `n`th name to try for `name`: the name itself, then "name (1).ext", "name (2).ext", ...
// A compound extension (".tar.gz") stays whole.
std::string numbered_name(std::string_view name, unsigned n);

}  // namespace platform::downloads
