// The path facility: the user's directories and POSIX path text, for pages that build paths
// for the file plugin. Nothing here touches the file system but getcwd.
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/facilities/core_facilities.hpp"
#include "platform/paths/base_directory.hpp"
#include "platform/paths/path_text.hpp"

namespace platform {
namespace {

// A null result from arguments::find, a value that is not an array, and any element that is not a
// string all fail with the same "expected an array of strings" message.
Result<std::vector<std::string>> texts(const CommandCall& request, std::string_view key) {
  auto value = arguments::find(request, key);
  if (!value) return std::unexpected(value.error());
  if (*value == nullptr || !(*value)->is_array())
    return fail(invalid_args(key, request.name, "expected an array of strings"), "path");
  std::vector<std::string> out;
  for (const auto& item : **value) {
    if (!item.is_string()) return fail(invalid_args(key, request.name, "expected an array of strings"), "path");
    out.push_back(item.get<std::string>());
  }
  return out;
}

Result<std::string> current_directory() {
  // The buffer is zeroed and 4096 bytes long; a longer working directory makes getcwd fail, and
  // its errno is reported.
  std::array<char, 4096> buffer{};
  if (getcwd(buffer.data(), buffer.size()) == nullptr)
    return std::unexpected(errno_error(errno, "the current folder"));
  return std::string(buffer.data());
}

// Maps the name through paths::parse_base, looks the base up for this application's identifier,
// then appends the optional "path" and normalizes the result.
Result<Json> resolve_directory(const CommandCall& request) {
  auto name = arguments::string(request, "directory");
  if (!name) return std::unexpected(name.error());
  auto base = paths::parse_base(*name);
  if (!base)
    return fail(invalid_args("directory", request.name,
                             "unknown base directory \"" + *name + "\" (a name such as \"Download\" or \"$DOWNLOAD\")"),
                "path");
  auto dir = paths::base_directory(*base, request.context.identifier());
  if (!dir) return fail(request.name + ": " + dir.error().message, "path");
  auto below = arguments::optional_string(request, "path");
  if (!below) return std::unexpected(below.error());
  // An absent or empty "path" answers the base directory as is, without normalizing it.
  if (!*below || (*below)->empty()) return Json(*dir);
  return Json(paths::normalize(*dir + "/" + **below));
}

Result<Json> resolve(const CommandCall& request) {
  auto parts = texts(request, "paths");
  if (!parts) return std::unexpected(parts.error());
  // The working directory is read again on each call, so relative parts resolve against where the
  // process stands now.
  auto cwd = current_directory();
  if (!cwd) return fail(request.name + ": " + cwd.error().message, "path");
  return Json(paths::resolve(*parts, *cwd));
}

Result<Json> join(const CommandCall& request) {
  auto parts = texts(request, "paths");
  if (!parts) return std::unexpected(parts.error());
  // Pure text joining: unlike resolve, it needs no working directory.
  return Json(paths::join(*parts));
}

Result<Json> basename(const CommandCall& request) {
  auto path = arguments::string(request, "path");
  if (!path) return std::unexpected(path.error());
  auto ext = arguments::optional_string(request, "ext");
  if (!ext) return std::unexpected(ext.error());
  // An absent "ext" passes an empty suffix to paths::basename.
  return Json(paths::basename(*path, ext->value_or("")));
}

// Shared by the commands that take one "path" string and answer fn's result as JSON.
template <class Fn>
Result<Json> on_path(const CommandCall& request, Fn fn) {
  auto path = arguments::string(request, "path");
  if (!path) return std::unexpected(path.error());
  return Json(fn(*path));
}

using Handler = Result<Json> (*)(const CommandCall&);

PluginCommand answering(Handler handler) {
  // Wraps a synchronous handler as a PluginCommand; the handler's Result becomes the command
  // outcome.
  return [handler](CommandCall call) -> CommandOutcome { return handler(call); };
}

}  // namespace

// Registers eight commands under the page namespace "path".
Plugin path_facility() {
  Plugin plugin;
  plugin.name = "path";
  plugin.page_namespace = "path";
  plugin.commands.emplace("resolve_directory", answering(resolve_directory));
  plugin.commands.emplace("resolve", answering(resolve));
  plugin.commands.emplace("join", answering(join));
  plugin.commands.emplace("basename", answering(basename));
  // These lambdas capture nothing, so they convert to the Handler function pointer that answering
  // takes.
  plugin.commands.emplace("normalize", answering([](const CommandCall& r) {
    return on_path(r, [](const std::string& p) { return paths::normalize(p); });
  }));
  plugin.commands.emplace("dirname", answering([](const CommandCall& r) {
    return on_path(r, [](const std::string& p) { return paths::dirname(p); });
  }));
  plugin.commands.emplace("extname", answering([](const CommandCall& r) {
    return on_path(r, [](const std::string& p) { return paths::extname(p); });
  }));
  plugin.commands.emplace("is_absolute", answering([](const CommandCall& r) {
    return on_path(r, [](const std::string& p) { return paths::is_absolute(p); });
  }));
  return plugin;
}

}  // namespace platform
