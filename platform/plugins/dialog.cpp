// The dialog plugin: native message and file dialogs. A dialog never holds up the main thread:
// the command is answered from the dialog's own callback, with what the user chose.
#include <memory>

#include "platform/plugins/plugins.hpp"
#include "platform/scripts/page_scripts.hpp"
#include "platform/runtime/oneshot.hpp"

namespace platform::plugins {
namespace {

// Looks up the window that holds the calling webview, so the dialog can be shown on it. Without
// one the command fails before any dialog is built. The failure text carries the full command
// name, such as "plugin:dialog|open".
Result<std::string> parent_window(const CommandCall& call) {
  auto window = call.context.window_of(call.webview_label);
  if (!window) return fail("plugin:dialog|" + call.name + " needs a window to show the dialog on", "dialog");
  return std::move(*window);
}

// An absent kind means info. Any text other than "info", "warning" or "error" is refused, and the
// refusal shows the value it got.
Result<MessageKind> read_kind(const CommandCall& call) {
  auto kind = arguments::optional_text(call, "kind");
  if (!kind) return std::unexpected(kind.error());
  if (!*kind || **kind == "info") return MessageKind::info;
  if (**kind == "warning") return MessageKind::warning;
  if (**kind == "error") return MessageKind::error;
  return std::unexpected(arguments::wrong_value(call, "kind", Json(**kind), "\"info\", \"warning\" or \"error\""));
}

// filters: [{name, extensions: [text]}]
Result<std::vector<FileFilter>> read_filters(const CommandCall& request) {
  // The filters argument may be null, which gives an empty list. Otherwise it must be a list of
  // objects.
  auto value = arguments::present(request, "filters");
  if (!value) return std::unexpected(value.error());
  std::vector<FileFilter> filters;
  if (*value == nullptr) return filters;
  // A single malformed entry refuses the whole argument, and the refusal shows the full value as
  // given. An empty name passes, but an empty extension does not.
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

// The dialog answers through its callback on the main thread; the command's task waits for it.
template <class T>
CommandTask answer_of(runtime::JoinHandle<Result<T>> chosen, std::string command,
                      std::function<Json(T)> answer) {
  // The join handle failing means no result ever arrived. The dialog's own failure sits inside the
  // received Result and gets its own message.
  auto got = co_await std::move(chosen);
  if (!got) co_return fail(command + " failed: the dialog was dropped", "dialog");
  if (!*got) co_return fail(command + " failed: " + got->error().message, "dialog");
  co_return answer(std::move(**got));
}

// The arguments are read in order: message, title, kind, okLabel, then the window. The first
// failure is returned before any dialog is shown.
CommandOutcome message(CommandCall call) {
  MessageDialog dialog;
  auto text = arguments::required_text(call, "message");
  if (!text) return std::unexpected(text.error());
  dialog.message = std::move(*text);
  auto title = arguments::optional_text(call, "title");
  if (!title) return std::unexpected(title.error());
  dialog.title = std::move(*title);
  auto kind = read_kind(call);
  if (!kind) return std::unexpected(kind.error());
  dialog.kind = *kind;
  auto ok_label = arguments::optional_text(call, "okLabel");
  if (!ok_label) return std::unexpected(ok_label.error());
  dialog.ok_label = std::move(*ok_label);
  auto window = parent_window(call);
  if (!window) return std::unexpected(window.error());

  auto [sender, receiver] = runtime::oneshot<Result<bool>>();
  // The one-shot sender is held by a shared_ptr, so the callback can carry it by copy. The
  // callback then fills the receiver that the command's task awaits.
  auto shared = std::make_shared<runtime::Sender<Result<bool>>>(std::move(sender));
  call.context.show_message_dialog(*window, std::move(dialog),
                                   [shared](Result<bool> acknowledged) { shared->send(std::move(acknowledged)); });
  // The reply is returned at once as a task. The answer comes later, when the dialog's callback
  // sends it.
  return answer_of<bool>(std::move(receiver), "plugin:dialog|message", [](bool acknowledged) { return Json(acknowledged); });
}

// Reads what open and save share.
Result<FileDialog> read_file_dialog(const CommandCall& call, FileDialogMode mode) {
  FileDialog dialog;
  dialog.mode = mode;
  auto filters = read_filters(call);
  if (!filters) return std::unexpected(filters.error());
  dialog.filters = std::move(*filters);
  auto default_path = arguments::optional_text(call, "defaultPath");
  if (!default_path) return std::unexpected(default_path.error());
  dialog.default_path = std::move(*default_path);
  auto title = arguments::optional_text(call, "title");
  if (!title) return std::unexpected(title.error());
  dialog.title = std::move(*title);
  // The multiple and directory flags are read only for open. A save dialog keeps FileDialog's own
  // values for them.
  if (mode == FileDialogMode::open) {
    auto multiple = arguments::flag(call, "multiple", false);
    if (!multiple) return std::unexpected(multiple.error());
    dialog.multiple = *multiple;
    auto directory = arguments::flag(call, "directory", false);
    if (!directory) return std::unexpected(directory.error());
    dialog.directory = *directory;
  }
  return dialog;
}

using Chosen = std::optional<std::vector<std::string>>;

// open answers a path, or a list of paths when several may be chosen; save answers one path.
// Both answer null when the user cancels.
CommandOutcome file_dialog(CommandCall call, FileDialogMode mode) {
  auto dialog = read_file_dialog(call, mode);
  if (!dialog) return std::unexpected(dialog.error());
  auto window = parent_window(call);
  if (!window) return std::unexpected(window.error());
  // The multiple flag is copied here because the dialog is moved away just below.
  bool as_list = dialog->multiple;
  auto [sender, receiver] = runtime::oneshot<Result<Chosen>>();
  auto shared = std::make_shared<runtime::Sender<Result<Chosen>>>(std::move(sender));
  call.context.show_file_dialog(*window, std::move(*dialog),
                                [shared](Result<Chosen> chosen) { shared->send(std::move(chosen)); });
  return answer_of<Chosen>(std::move(receiver), "plugin:dialog|" + call.name, [as_list](Chosen chosen) {
    // A cancel (no value) and an empty list both answer null. With multiple, the whole list is
    // answered. Otherwise only the first path is, so ["/a", "/b"] answers "/a".
    if (!chosen || chosen->empty()) return Json(nullptr);
    if (as_list) return Json(*chosen);
    return Json(chosen->front());
  });
}

}  // namespace

// Open and save share one handler and differ only in the mode they pass.
Plugin dialog() {
  Plugin plugin;
  plugin.name = "dialog";
  plugin.page_script = scripts::dialog();
  plugin.commands.emplace("message", message);
  plugin.commands.emplace("open", [](CommandCall call) { return file_dialog(std::move(call), FileDialogMode::open); });
  plugin.commands.emplace("save", [](CommandCall call) { return file_dialog(std::move(call), FileDialogMode::save); });
  return plugin;
}

}  // namespace platform::plugins
