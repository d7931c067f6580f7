/*
 * Canonicalises a path by walking its names from the root, using a queue of names still to visit
 * and a stack of names already resolved. Each name is pushed and checked with lstat. A symbolic
 * link is replaced by its target's names at the front of the queue, so a ".." in the target acts
 * on the link's real parent. Names that do not exist are kept as written.
 */
#include "platform/paths/canonical_path.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/paths/path_text.hpp"

namespace platform::paths {
namespace {

// The kernel's own bound on links followed in one lookup.
constexpr int MAX_LINKS = 40;

Error system_error(int err) { return Error{std::strerror(err), "errno"}; }

std::string spelled(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& name : names) out += "/" + name;
  return out.empty() ? "/" : out;
}

// The buffer is one byte larger than lstat's size. A result that fills it means the link may have
// grown, so the loop doubles the buffer and reads again.
Result<std::string> link_target(const std::string& path, const struct stat& info) {
  std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
  for (;;) {
    ssize_t n = readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return std::unexpected(system_error(errno));
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);  // the link grew since lstat
  }
}

}  // namespace

Result<std::string> canonical_path(std::string_view absolute_path) {
  if (absolute_path.empty()) return fail("empty path", "paths");
  if (absolute_path.find('\0') != std::string_view::npos) return fail("path holds a NUL byte", "paths");
  if (!is_absolute(absolute_path)) return fail("path is not absolute", "paths");
  if (absolute_path.size() >= PATH_MAX) return std::unexpected(system_error(ENAMETOOLONG));

  std::deque<std::string> pending;
  for (auto name : components(absolute_path)) pending.emplace_back(name);
  std::vector<std::string> done;  // every prefix of these names exists without links, or is past the last existing one
  int links = 0;
  // Example: for "/a/b/../c" where b links to "x", b is replaced by "x" and the following ".."
  // pops "x", giving "/a/c".
  while (!pending.empty()) {
    std::string name = std::move(pending.front());
    pending.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (!done.empty()) done.pop_back();
      continue;
    }
    done.push_back(std::move(name));
    std::string here = spelled(done);
    if (here.size() >= PATH_MAX) return std::unexpected(system_error(ENAMETOOLONG));
    struct stat info{};
    if (lstat(here.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;  // not there yet: the rest is taken as written
      return std::unexpected(system_error(errno));
    }
    if (!S_ISLNK(info.st_mode)) continue;
    // Every link followed in the whole walk counts toward the limit, not only the links in one
    // chain.
    if (++links > MAX_LINKS) return std::unexpected(system_error(ELOOP));
    auto target = link_target(here, info);
    if (!target) return std::unexpected(target.error());
    done.pop_back();
    // An absolute target restarts from the root.
    if (is_absolute(*target)) done.clear();
    auto names = components(*target);
    for (auto it = names.rbegin(); it != names.rend(); ++it) pending.emplace_front(*it);
  }
  return spelled(done);
}

}  // namespace platform::paths
