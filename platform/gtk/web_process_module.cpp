// Where the web-process module is. A program in the build tree takes the build tree's module; an
// installed one takes the module of its own installation, found from its real path, so a moved or
// updated installation finds its own.
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_process/bridge_protocol.hpp"
#include "platform/gtk/web_process/module_location.hpp"

namespace platform::gtk {

Result<std::string> web_process_module_dir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return fail("cannot find the running program: " + ec.message(), "gtk");
  std::filesystem::path build_tree(WEB_PROCESS_BUILD_TREE);
  std::filesystem::path dir;
  auto [tree_end, exe_at] = std::mismatch(build_tree.begin(), build_tree.end(), exe.begin(), exe.end());
  if (tree_end == build_tree.end())
    dir = WEB_PROCESS_BUILD_DIR;
  else
    dir = exe.parent_path() / WEB_PROCESS_INSTALL_DIR_FROM_PROGRAM;
  if (!std::filesystem::is_regular_file(dir / bridge::MODULE_FILE, ec))
    return fail("the command bridge module is missing: " + (dir / bridge::MODULE_FILE).string(), "gtk");
  return dir.lexically_normal().string();
}

}  // namespace platform::gtk
