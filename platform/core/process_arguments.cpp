/*
 * Reads the NUL-separated argument list that the kernel recorded and drops the first entry, the
 * program name.
 */
#include "platform/core/process_arguments.hpp"

#include <fstream>
#include <iterator>

namespace platform {

std::vector<std::string> process_arguments() {
  // If the file cannot be read, the text is empty and the result is an empty list.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    // The last argument counts even without a trailing NUL. Empty arguments in the middle
    // ("a\0\0b\0") stay as empty entries.
    if (end == std::string::npos) end = all.size();
    args.emplace_back(all, start, end - start);
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

}  // namespace platform
