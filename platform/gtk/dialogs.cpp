// Message and file dialogs on GTK 4.8: GtkMessageDialog and GtkFileChooserNative (the portal's
// chooser where there is one). Each dialog answers once, from its own response; the main loop
// keeps running meanwhile.
#include <memory>

#include "platform/app/window_title.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {
namespace {

GtkWindow* parent_of(const std::map<std::string, WindowEntry, std::less<>>& windows, std::string_view label) {
  auto it = windows.find(label);
  return it == windows.end() ? nullptr : it->second.window;
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning: return GTK_MESSAGE_WARNING;
    case MessageKind::error: return GTK_MESSAGE_ERROR;
    case MessageKind::info: break;
  }
  return GTK_MESSAGE_INFO;
}

// Lives as long as the message dialog; answers on the response, or on the dialog's end when it
// goes without one (its parent window closed).
struct MessagePending {
  MessageDialogDone done;
  void answer(bool acknowledged) {
    if (auto d = std::exchange(done, nullptr)) d(acknowledged);
  }
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& filter : filters) {
    Owned<GtkFileFilter> f(gtk_file_filter_new());
    gtk_file_filter_set_name(f.get(), filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      if (extension == "*") gtk_file_filter_add_pattern(f.get(), "*");
      else gtk_file_filter_add_suffix(f.get(), extension.c_str());
    }
    gtk_file_chooser_add_filter(chooser, f.get());
  }
}

// A folder opens the dialog there; a file opens it in its folder with the file chosen (or, when
// saving, its name filled in). A bare name only fills in the name to save under.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, FileDialogMode mode) {
  if (!g_path_is_absolute(path.c_str())) {
    if (mode == FileDialogMode::save && path.find('/') == std::string::npos)
      gtk_file_chooser_set_current_name(chooser, path.c_str());
    return;
  }
  Owned<GFile> file(g_file_new_for_path(path.c_str()));
  if (g_file_query_file_type(file.get(), G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY) {
    gtk_file_chooser_set_current_folder(chooser, file.get(), nullptr);
    return;
  }
  Owned<GFile> folder(g_file_get_parent(file.get()));
  if (folder) gtk_file_chooser_set_current_folder(chooser, folder.get(), nullptr);
  if (mode == FileDialogMode::save) {
    char* name = g_file_get_basename(file.get());
    if (name) gtk_file_chooser_set_current_name(chooser, name);
    g_free(name);
  } else if (g_file_query_exists(file.get(), nullptr)) {
    gtk_file_chooser_set_file(chooser, file.get(), nullptr);
  }
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  Owned<GListModel> files(gtk_file_chooser_get_files(chooser));
  for (guint i = 0, n = files ? g_list_model_get_n_items(files.get()) : 0; i < n; ++i) {
    Owned<GFile> file(G_FILE(g_list_model_get_item(files.get(), i)));
    char* path = g_file_get_path(file.get());  // none for a place that is not a local file
    if (path) paths.emplace_back(path);
    g_free(path);
  }
  return paths;
}

}  // namespace

void GtkBackend::show_message_dialog(std::string_view window, MessageDialog dialog, MessageDialogDone done) {
  GtkWindow* parent = parent_of(windows_, window);
  if (!parent) return done(fail("no window \"" + std::string(window) + "\"", "gtk"));
  // The text is shown as written, never read as markup.
  GtkWidget* widget = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             message_type(dialog.kind), GTK_BUTTONS_NONE, "%s", dialog.message.c_str());
  const char* parent_title = gtk_window_get_title(parent);
  std::string title(shown_title(dialog.title ? *dialog.title : parent_title ? parent_title : ""));
  gtk_window_set_title(GTK_WINDOW(widget), title.c_str());
  gtk_dialog_add_button(GTK_DIALOG(widget), dialog.ok_label.value_or("OK").c_str(), GTK_RESPONSE_OK);
  gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);

  auto* pending = new MessagePending{std::move(done)};
  g_signal_connect(widget, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
                     static_cast<MessagePending*>(data)->answer(response == GTK_RESPONSE_OK);
                     gtk_window_destroy(GTK_WINDOW(self));
                   }),
                   pending);
  g_signal_connect_data(widget, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                          static_cast<MessagePending*>(data)->answer(false);
                        }),
                        pending, +[](gpointer data, GClosure*) { delete static_cast<MessagePending*>(data); },
                        GConnectFlags{});
  gtk_window_present(GTK_WINDOW(widget));
}

void GtkBackend::show_file_dialog(std::string_view window, FileDialog dialog, FileDialogDone done) {
  GtkWindow* parent = parent_of(windows_, window);
  if (!parent) return done(fail("no window \"" + std::string(window) + "\"", "gtk"));
  GtkFileChooserAction action = dialog.mode == FileDialogMode::save ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : dialog.directory                  ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                    : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = dialog.title.value_or(dialog.mode == FileDialogMode::save ? "Save File"
                                            : dialog.directory                  ? "Open Folder"
                                                                                : "Open File");
  title.resize(shown_title(title).size());
  // Owned by the pending answer until the response.
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      title.c_str(), parent, action, dialog.mode == FileDialogMode::save ? "_Save" : "_Open", "_Cancel");
  auto* chooser = GTK_FILE_CHOOSER(native);
  if (dialog.mode == FileDialogMode::open) gtk_file_chooser_set_select_multiple(chooser, dialog.multiple);
  add_filters(chooser, dialog.filters);
  if (dialog.default_path) apply_default_path(chooser, *dialog.default_path, dialog.mode);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);

  auto* pending = new FileDialogDone(std::move(done));
  g_signal_connect(native, "response", G_CALLBACK(+[](GtkNativeDialog* self, int response, gpointer data) {
                     std::unique_ptr<FileDialogDone> answer(static_cast<FileDialogDone*>(data));
                     std::optional<std::vector<std::string>> chosen;
                     if (response == GTK_RESPONSE_ACCEPT) chosen = chosen_paths(GTK_FILE_CHOOSER(self));
                     (*answer)(std::move(chosen));
                     g_object_unref(self);  // the reference gtk_file_chooser_native_new gave us
                   }),
                   pending);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace platform::gtk
