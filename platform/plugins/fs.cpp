// The file plugin: file commands confined to the call's file scope. Every path is checked in
// its canonical form before anything is opened, and is then reached without following links.
#include <memory>

#include "platform/plugins/fs/arguments.hpp"
#include "platform/plugins/fs/file_access.hpp"
#include "platform/plugins/fs/file_resources.hpp"
#include "platform/plugins/fs/scope_check.hpp"
#include "platform/plugins/plugins.hpp"
#include "platform/scripts/page_scripts.hpp"
#include "platform/core/utf8.hpp"
#include "platform/runtime/oneshot.hpp"
#include "platform/runtime/strand.hpp"

namespace platform::plugins {
namespace {

using namespace platform::plugins::files;

// Shared by every command of one fs() plugin and by the resource closer that initialise registers.
struct FsState {
  // Holds the open line readers and files, keyed by the ids answered to the page.
  FileResources resources;
  // File work leaves the main thread, and keeps the order the page asked for it in.
  runtime::Strand strand;
};
using Shared = std::shared_ptr<FsState>;

// What a file command takes to the strand: its arguments and its grants, read from the call on
// the main thread. Nothing of the application goes with it.
struct FileCall : CommandArguments {
  // The grants of the calling webview, read on the main thread by run_on_strand before the call's
  // arguments are moved.
  GrantedScope granted;
};

// Argument errors already name the command; every other reason gets it in front.
CommandResult answered(const FileCall& request, Result<Json> result) {
  // For example, a failure from the system becomes "read_file: <path>: <reason>". A failure whose
  // source is "args" is returned unchanged.
  if (result) return result;
  const Error& error = result.error();
  if (error.source == "args") return result;
  return fail(request.name + ": " + error.message, error.source);
}

struct Located {
  // The caller's path and options, kept so that errors can show the path as the caller spelled it.
  PathArguments args;
  // The canonical path that check_path accepted inside the scope. Only this path is ever opened.
  CheckedPath path;
};

// Arguments are parsed before the scope is built, so malformed input is reported ahead of any
// scope problem. check_path resolves the path against the optional base directory and the grant's
// identifier.
Result<Located> locate(const FileCall& request) {
  auto args = path_arguments(request);
  if (!args) return std::unexpected(args.error());
  auto scope = scope_of(request.granted);
  if (!scope) return std::unexpected(scope.error());
  auto checked = check_path(*scope, args->path, args->base_dir, request.granted.identifier);
  if (!checked) return std::unexpected(checked.error());
  return Located{std::move(*args), std::move(*checked)};
}

// A refusal of the system while working on a checked path, shown with the caller's spelling.
Error on(const Located& at, const Error& error) {
  // Uses the caller's spelling through shown_path, not the canonical form, so a message names the
  // path the page sent.
  return Error{shown_path(at.args.path) + ": " + error.message, error.source};
}

template <class T>
Result<Json> on_result(const Located& at, Result<T> result) {
  if (!result) return std::unexpected(on(at, result.error()));
  // A void result answers null, and any other result answers its value as JSON.
  if constexpr (std::is_void_v<T>) return Json(nullptr);
  else return Json(std::move(*result));
}

Result<Json> exists_command(const FileCall& request) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  return on_result(*at, exists(at->path));
}

Result<Json> mkdir_command(const FileCall& request) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  // Options are read only after the path has passed its check, so a bad path is reported first.
  auto recursive = option_flag(request, at->args, "recursive", false);
  if (!recursive) return std::unexpected(recursive.error());
  return on_result(*at, make_directory(at->path, *recursive));
}

Result<Json> read_dir_command(const FileCall& request) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  // list_folder already sorts the entries by name and leaves out "." and "..".
  auto entries = list_folder(at->path);
  if (!entries) return std::unexpected(on(*at, entries.error()));
  Json out = Json::array();
  for (const auto& e : *entries)
    out.push_back({{"name", e.name}, {"isDirectory", e.is_directory}, {"isFile", e.is_file}, {"isSymlink", e.is_symlink}});
  return out;
}

Result<std::vector<std::uint8_t>> read_checked(const Located& at) {
  // The whole file is read into memory. Both the open and the read failures are shown with the
  // caller's path.
  auto fd = open_file(at.path, OpenMode{.read = true});
  if (!fd) return std::unexpected(on(at, fd.error()));
  auto bytes = read_all(fd->get());
  if (!bytes) return std::unexpected(on(at, bytes.error()));
  return bytes;
}

Result<Json> read_file_command(const FileCall& request) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  auto bytes = read_checked(*at);
  if (!bytes) return std::unexpected(bytes.error());
  return Json(std::move(*bytes));
}

Error not_text(const std::string& path) {
  return Error{shown_path(path) + ": the file is not UTF-8 text", "fs"};
}

Result<Json> read_text_file_command(const FileCall& request) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  auto bytes = read_checked(*at);
  if (!bytes) return std::unexpected(bytes.error());
  std::string text(bytes->begin(), bytes->end());
  // The bytes are checked only after the whole file has been read. Invalid UTF-8 fails the command
  // and answers no text.
  if (!utf8::is_valid(text)) return std::unexpected(not_text(at->args.path));
  return Json(std::move(text));
}

Result<Json> read_text_file_lines_command(const Shared& state, const FileCall& request) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  auto fd = open_file(at->path, OpenMode{.read = true});
  if (!fd) return std::unexpected(on(*at, fd.error()));
  // Only the descriptor is stored here, with an empty buffer and an unfinished flag. Reading
  // happens in read_text_file_lines_next, and the id is what the page passes back.
  auto rid = state->resources.add(LineReader{std::move(*fd), {}, false});
  if (!rid) return std::unexpected(rid.error());
  return Json(*rid);
}

Result<Json> read_text_file_lines_next_command(const Shared& state, const FileCall& request) {
  auto rid = arguments::rid(request);
  if (!rid) return std::unexpected(rid.error());
  // This stays the answer when the id is unknown or names an open file rather than a line reader,
  // because the callback then returns without setting out.
  Result<Json> out = fail("no open line reader with id " + std::to_string(*rid), "fs");
  bool finished = false;
  state->resources.with(*rid, [&](FileResource& resource) {
    auto* reader = std::get_if<LineReader>(&resource);
    if (reader == nullptr) return;
    auto line = next_line(*reader);
    // A read error or a line that is not UTF-8 fails only this call. The reader stays open, and
    // the bad line has already been taken from it.
    if (!line) {
      out = std::unexpected(line.error());
    } else if (!*line) {
      finished = true;  // the reader goes with its last answer
      out = Json(nullptr);
    } else if (!utf8::is_valid(**line)) {
      out = fail("line is not UTF-8 text", "fs");
    } else {
      out = Json(std::move(**line));
    }
  });
  // The reader is closed after `with` returns, not inside its callback, which still holds the
  // resource.
  if (finished) state->resources.close(*rid);
  return out;
}

Result<OpenMode> open_mode(const FileCall& request, const PathArguments& args) {
  OpenMode mode;
  // Each of the six flags is read from options, with false when it is absent or null. A
  // non-boolean value fails on the first such key.
  for (auto [key, flag] : {std::pair{"read", &mode.read}, {"write", &mode.write}, {"append", &mode.append},
                           {"truncate", &mode.truncate}, {"create", &mode.create}, {"createNew", &mode.create_new}}) {
    auto value = option_flag(request, args, key, false);
    if (!value) return std::unexpected(value.error());
    *flag = *value;
  }
  bool writes = mode.write || mode.append;
  // With neither read, write nor append set, the file opens for reading only.
  if (!mode.read && !writes) mode.read = true;
  auto invalid = [&](std::string_view why) { return fail(invalid_args("options", request.name, why), "args"); };
  // For example, {append: true, create: true} passes as a write-only append. {truncate: true,
  // append: true} is refused even though append counts as a write.
  if ((mode.create || mode.create_new) && !writes) return invalid("create and createNew need write or append");
  if (mode.truncate && !mode.write) return invalid("truncate needs write");
  if (mode.truncate && mode.append) return invalid("truncate and append exclude each other");
  return mode;
}

Result<Json> open_command(const Shared& state, const FileCall& request) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  auto mode = open_mode(request, at->args);
  if (!mode) return std::unexpected(mode.error());
  auto fd = open_file(at->path, *mode);
  if (!fd) return std::unexpected(on(*at, fd.error()));
  // Whether the file may be written is stored with it, and write_command checks that before
  // writing.
  auto rid = state->resources.add(OpenFile{std::move(*fd), mode->write || mode->append});
  if (!rid) return std::unexpected(rid.error());
  return Json(*rid);
}

Result<Json> write_command(const Shared& state, const FileCall& request) {
  auto rid = arguments::rid(request);
  if (!rid) return std::unexpected(rid.error());
  // The data is decoded before the id is looked up, so an unknown id still costs the decoding of
  // the payload.
  auto data = bytes_argument(request, "data");
  if (!data) return std::unexpected(data.error());
  // This answer remains for an unknown id or an id that names a line reader.
  Result<Json> out = fail("no open file with id " + std::to_string(*rid), "fs");
  state->resources.with(*rid, [&](FileResource& resource) {
    auto* file = std::get_if<OpenFile>(&resource);
    if (file == nullptr) return;
    if (!file->writable) {
      out = fail("file " + std::to_string(*rid) + " was not opened for writing", "fs");
      return;
    }
    auto written = write_all(file->fd.get(), *data);
    if (!written) out = std::unexpected(written.error());
    else out = Json(data->size());
  });
  return out;
}

// The options of write_file and write_text_file; the bytes are decoded before anything is opened,
// so bad input never truncates a file.
Result<Json> write_checked(const FileCall& request, const std::vector<std::uint8_t>& bytes) {
  auto at = locate(request);
  if (!at) return std::unexpected(at.error());
  // With no options this opens for writing, truncating and creating. With append, the file is not
  // truncated.
  auto append = option_flag(request, at->args, "append", false);
  auto create = option_flag(request, at->args, "create", true);
  auto create_new = option_flag(request, at->args, "createNew", false);
  // All three flags are checked before open_file, so a bad option never truncates or creates a
  // file.
  for (const auto* flag : {&append, &create, &create_new})
    if (!*flag) return std::unexpected(flag->error());
  OpenMode mode{.write = true, .append = *append, .truncate = !*append, .create = *create, .create_new = *create_new};
  auto fd = open_file(at->path, mode);
  if (!fd) return std::unexpected(on(*at, fd.error()));
  return on_result(*at, write_all(fd->get(), bytes));
}

Result<Json> write_file_command(const FileCall& request) {
  auto data = bytes_argument(request, "data");
  if (!data) return std::unexpected(data.error());
  return write_checked(request, *data);
}

Result<Json> write_text_file_command(const FileCall& request) {
  auto contents = arguments::string(request, "contents");
  if (!contents) return std::unexpected(contents.error());
  // The text is sent as its raw bytes. No encoding check is made on the way out.
  return write_checked(request, std::vector<std::uint8_t>(contents->begin(), contents->end()));
}

using Handler = std::function<Result<Json>(const FileCall&)>;

// A failure of the join handle means the strand produced no result. It becomes the command's
// failure, with the handle's own description.
CommandTask answer_of(runtime::JoinHandle<CommandResult> done, std::string command) {
  auto got = co_await std::move(done);
  if (!got) co_return fail("command " + command + " failed: " + got.error().describe(), "fs");
  co_return std::move(*got);
}

// Runs on the plugin's strand; an exception becomes the command's failure, as at the channel.
CommandOutcome run_on_strand(const Shared& state, CommandCall call, Handler handler) {
  auto [sender, receiver] = runtime::oneshot<CommandResult>();
  // The name is copied now, because the call's arguments are moved into the request below.
  std::string command = call.name;
  FileCall request;
  // The grants are read before the move, while the call is still whole. Only the CommandArguments
  // part is moved into the FileCall.
  request.granted = granted_scope(call);
  static_cast<CommandArguments&>(request) = std::move(static_cast<CommandArguments&>(call));
  // Every handler of this plugin runs on the one strand, in the order the page called them. The
  // main thread gets back only the task that awaits the result.
  state->strand.post([request = std::move(request), handler = std::move(handler), sender = std::move(sender)]() mutable {
    try {
      sender.send(answered(request, handler(request)));
    } catch (const std::exception& e) {
      sender.send(fail("command " + request.name + " failed: " + e.what(), "fs"));
    }
  });
  return answer_of(std::move(receiver), std::move(command));
}

PluginCommand command(const Shared& state, Result<Json> (*handler)(const FileCall&)) {
  return [state, handler](CommandCall request) { return run_on_strand(state, std::move(request), handler); };
}

// For handlers that need the plugin's state, the shared state is bound in, so both overloads reach
// run_on_strand with one signature.
PluginCommand command(const Shared& state, Result<Json> (*handler)(const Shared&, const FileCall&)) {
  return [state, handler](CommandCall request) {
    return run_on_strand(state, std::move(request), [state, handler](const FileCall& r) { return handler(state, r); });
  };
}

}  // namespace

Plugin fs() {
  // One FsState per plugin. Every command lambda and the resource closer hold it by shared_ptr.
  auto state = std::make_shared<FsState>();
  Plugin plugin;
  plugin.name = "fs";
  plugin.page_script = scripts::fs();
  plugin.commands.emplace("exists", command(state, exists_command));
  plugin.commands.emplace("mkdir", command(state, mkdir_command));
  plugin.commands.emplace("read_dir", command(state, read_dir_command));
  plugin.commands.emplace("read_file", command(state, read_file_command));
  plugin.commands.emplace("read_text_file", command(state, read_text_file_command));
  plugin.commands.emplace("read_text_file_lines", command(state, read_text_file_lines_command));
  plugin.commands.emplace("read_text_file_lines_next", command(state, read_text_file_lines_next_command));
  plugin.commands.emplace("open", command(state, open_command));
  plugin.commands.emplace("write", command(state, write_command));
  plugin.commands.emplace("write_file", command(state, write_file_command));
  plugin.commands.emplace("write_text_file", command(state, write_text_file_command));
  plugin.initialise = [state](const PluginContext& context, const Json&) -> Result<void> {
    // Registers how the application closes an id from this plugin's table. The closer answers
    // whatever `resources.close` returns.
    context.add_resource_closer([state](std::uint64_t rid) { return state->resources.close(rid); });
    return {};
  };
  return plugin;
}

}  // namespace platform::plugins
