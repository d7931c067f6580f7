/*
 * Creates the download folder if it is missing, opens it once as a directory handle, then makes
 * each try at a name with openat inside that same handle until one is new. An existing name
 * (EEXIST) moves on to the next number. Any other error stops at once. The answer is folder + "/"
 * + the claimed name, whose file was created empty.
 */
#include "platform/downloads/download_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/downloads/download_name.hpp"
#include "platform/process/fd.hpp"

namespace platform::downloads {

Result<std::string> claim_download_file(const std::string& folder, std::string_view name) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected(errno_error(error.value(), "the download folder " + folder + " cannot be made"));
  process::UniqueFd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) {
    int err = errno;
    return std::unexpected(errno_error(err, "the download folder " + folder + " cannot be opened"));
  }
  // n runs from 0 through MAX_NUMBERED_NAMES inclusive, so there are 1000 tries: the bare name,
  // then " (1)" up to " (999)".
  for (unsigned n = 0; n <= MAX_NUMBERED_NAMES; ++n) {
    std::string candidate = numbered_name(name, n);
    // O_EXCL: fails on anything at the name, a link included, whatever it points to.
    process::UniqueFd file(openat(dir.get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.valid()) return folder + "/" + candidate;
    if (int err = errno; err != EEXIST)
      return std::unexpected(errno_error(err, "the download " + candidate + " cannot be created"));
  }
  return fail("every name for the download " + std::string(name) + " is taken", "downloads");
}

}  // namespace platform::downloads
