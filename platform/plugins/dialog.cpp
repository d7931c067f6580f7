// The dialog plugin: native message and file dialogs. A dialog never holds up the main thread:
// the command is answered from the dialog's own callback, with what the user chose.
#include <memory>

#include "platform/ipc/typed_arguments.hpp"
#include "platform/app/state.hpp"
#include "platform/plugins/plugins.hpp"

namespace platform::plugins {
namespace {

// The reply outlives the command handler in the dialog's callback, which must be copyable.
using SharedReply = std::shared_ptr<CommandReply>;

std::optional<std::string> parent_window(CommandRequest& request) {
  auto window = request.webview.window();
  if (!window) {
    request.reply.reject("plugin:dialog|" + request.name + " needs a window to show the dialog on");
    return std::nullopt;
  }
  return window->label();
}

Result<MessageKind> read_kind(const CommandRequest& request) {
  auto kind = arguments::optional_text(request, "kind");
  if (!kind) return std::unexpected(kind.error());
  if (!*kind || **kind == "info") return MessageKind::info;
  if (**kind == "warning") return MessageKind::warning;
  if (**kind == "error") return MessageKind::error;
  return std::unexpected(arguments::wrong_value(request, "kind", Json(**kind), "\"info\", \"warning\" or \"error\""));
}

// filters: [{name, extensions: [text]}]
Result<std::vector<FileFilter>> read_filters(const CommandRequest& request) {
  auto value = arguments::present(request, "filters");
  if (!value) return std::unexpected(value.error());
  std::vector<FileFilter> filters;
  if (*value == nullptr) return filters;
  auto bad = [&] {
    return std::unexpected(arguments::wrong_value(request, "filters", **value, "a list of {name, extensions} with texts"));
  };
  if (!(*value)->is_array()) return bad();
  for (const Json& entry : **value) {
    if (!entry.is_object()) return bad();
    auto name = entry.find("name");
    auto extensions = entry.find("extensions");
    if (name == entry.end() || !name->is_string() || extensions == entry.end() || !extensions->is_array()) return bad();
    FileFilter filter{name->get<std::string>(), {}};
    for (const Json& extension : *extensions) {
      if (!extension.is_string() || extension.get_ref<const std::string&>().empty()) return bad();
      filter.extensions.push_back(extension.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

void message(CommandRequest request) {
  MessageDialog dialog;
  auto text = arguments::required_text(request, "message");
  if (!text) return arguments::reject(request, text.error());
  dialog.message = std::move(*text);
  auto title = arguments::optional_text(request, "title");
  if (!title) return arguments::reject(request, title.error());
  dialog.title = std::move(*title);
  auto kind = read_kind(request);
  if (!kind) return arguments::reject(request, kind.error());
  dialog.kind = *kind;
  auto ok_label = arguments::optional_text(request, "okLabel");
  if (!ok_label) return arguments::reject(request, ok_label.error());
  dialog.ok_label = std::move(*ok_label);
  auto window = parent_window(request);
  if (!window) return;

  auto reply = std::make_shared<CommandReply>(std::move(request.reply));
  request.webview.app().state()->backend->show_message_dialog(
      *window, std::move(dialog), [reply](Result<bool> acknowledged) {
        if (!acknowledged) return reply->reject("plugin:dialog|message failed: " + acknowledged.error().message);
        reply->resolve(*acknowledged);
      });
}

// Reads what open and save share; answers the failure itself.
std::optional<FileDialog> read_file_dialog(CommandRequest& request, FileDialogMode mode) {
  FileDialog dialog;
  dialog.mode = mode;
  auto failed = [&](const Error& error) {
    arguments::reject(request, error);
    return std::nullopt;
  };
  auto filters = read_filters(request);
  if (!filters) return failed(filters.error());
  dialog.filters = std::move(*filters);
  auto default_path = arguments::optional_text(request, "defaultPath");
  if (!default_path) return failed(default_path.error());
  dialog.default_path = std::move(*default_path);
  auto title = arguments::optional_text(request, "title");
  if (!title) return failed(title.error());
  dialog.title = std::move(*title);
  if (mode == FileDialogMode::open) {
    auto multiple = arguments::flag(request, "multiple", false);
    if (!multiple) return failed(multiple.error());
    dialog.multiple = *multiple;
    auto directory = arguments::flag(request, "directory", false);
    if (!directory) return failed(directory.error());
    dialog.directory = *directory;
  }
  return dialog;
}

// open answers a path, or a list of paths when several may be chosen; save answers one path.
// Both answer null when the user cancels.
void file_dialog(CommandRequest request, FileDialogMode mode) {
  auto dialog = read_file_dialog(request, mode);
  if (!dialog) return;
  auto window = parent_window(request);
  if (!window) return;
  bool as_list = dialog->multiple;
  std::string command = "plugin:dialog|" + request.name;
  auto reply = std::make_shared<CommandReply>(std::move(request.reply));
  request.webview.app().state()->backend->show_file_dialog(
      *window, std::move(*dialog),
      [reply, as_list, command](Result<std::optional<std::vector<std::string>>> chosen) {
        if (!chosen) return reply->reject(command + " failed: " + chosen.error().message);
        if (!*chosen || (*chosen)->empty()) return reply->resolve(nullptr);
        if (as_list) return reply->resolve(Json(**chosen));
        reply->resolve((*chosen)->front());
      });
}

}  // namespace

Plugin dialog() {
  Plugin plugin;
  plugin.name = "dialog";
  plugin.commands.emplace("message", message);
  plugin.commands.emplace("open", [](CommandRequest request) { file_dialog(std::move(request), FileDialogMode::open); });
  plugin.commands.emplace("save", [](CommandRequest request) { file_dialog(std::move(request), FileDialogMode::save); });
  return plugin;
}

}  // namespace platform::plugins
