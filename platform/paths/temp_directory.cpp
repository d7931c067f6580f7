/*
 * Picks a scratch directory for child processes: TMPDIR, then the per-user directory from confstr
 * when it fits, then "/tmp".
 */
#include "platform/paths/temp_directory.hpp"

#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdlib>

namespace platform::paths {

std::string system_temp_directory() {
  if (const char* tmpdir = std::getenv("TMPDIR")) return tmpdir;
#ifdef _CS_DARWIN_USER_TEMP_DIR
  char path[PATH_MAX];
  std::size_t length = ::confstr(_CS_DARWIN_USER_TEMP_DIR, path, sizeof path);
  if (length > 0 && length <= sizeof path) return path;
#endif
  return "/tmp";
}

}  // namespace platform::paths
