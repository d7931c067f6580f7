#pragma once
// What a backend provides: the event loop, windows with web views, and the system services
// behind them. Windows and web views are named by label. Every method but post() is called on
// the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/app/documents.hpp"
#include "platform/app/handle.hpp"
#include "platform/app/window_settings.hpp"
#include "platform/core/error.hpp"

namespace platform {

class EmbeddedAssetMap;
namespace menu {
struct Menu;
}
struct AppSettings;
struct Icon;

// What a new window's web view shows and runs. The scripts and the command bridge reach only the
// top-frame documents that `admitted_patterns` (with the framework's own pages) admits.
struct WebviewContent {
  std::vector<std::string> init_scripts;  // at document start, in order
  const EmbeddedAssetMap* assets = nullptr;  // served at the local origin
  std::string invoke_key;                    // added to every message by the bridge, never by page code
  std::vector<std::string> admitted_patterns;  // remote URL Patterns of the permission table
  const Icon* window_icon = nullptr;           // the application's icon, for windows that show one
};

// The arguments of a page message as the page passed them: JSON text, or the raw bytes of an
// ArrayBuffer / typed array.
using PageData = std::variant<std::string, std::vector<std::uint8_t>>;
// A large payload the backend hands over unread: the channel reads it off the main thread.
struct DeferredPayload {
  std::move_only_function<Result<PageData>()> read;
};
using PagePayload = std::variant<std::string, std::vector<std::uint8_t>, DeferredPayload>;
// Named arguments beside a byte payload as JSON text, or unread when large (read as text).
using PageHeaders = std::variant<std::string, DeferredPayload>;

// A message from a page's command bridge. The backend fills in who sent it: the web view, its
// window, and the URL and id of the document that posted it (not the one showing when it arrives).
struct PageMessage {
  std::string webview;
  std::string window;
  std::string document_url;
  std::string key;
  std::string command;
  PagePayload payload;
  PageHeaders headers;  // JSON text of an object of named arguments beside a byte payload; may be empty
  std::uint64_t document = 0;  // names one document of the web view for the application's life
};

// Carries the finished answer text, "[true,<value>]" or "[false,<value>]", back to the page.
using PageReply = std::function<void(std::string answer)>;

// Whether a script reached an admitted document and ran there.
using EvalDone = std::function<void(bool ran)>;

struct BackendEvents {
  std::string application_id;  // the bundle identifier, for single-instance launches
  std::function<void(PageMessage, PageReply)> page_message;
  std::function<void(DocumentChange)> document_changed;
  std::function<void(std::string item_id)> menu_event;
  // URLs the application was opened with by a later launch (single instance).
  std::function<void(std::vector<std::string> urls)> opened;
};

// ---- Records of the window, web-view, dialog and opener services (see the end of Backend) ----
// Sizes and positions in physical pixels.
struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct WindowInfo {
  std::string title;
  PhysicalSize inner_size;  // the content area
  PhysicalSize outer_size;  // with the frame the toolkit draws
  // None where the display server keeps window positions to itself (Wayland).
  std::optional<PhysicalPosition> inner_position;
  std::optional<PhysicalPosition> outer_position;
  double scale_factor = 1.0;
  bool fullscreen = false;
  bool maximized = false;
  bool minimized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool always_on_top = false;
  bool visible = true;
  bool enabled = true;
  Theme theme = Theme::light;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalPosition position;
  PhysicalSize size;
  PhysicalPosition work_position;
  PhysicalSize work_size;
  double scale_factor = 1.0;
};

// A web view's place inside its window.
struct WebviewBounds {
  PhysicalPosition position;
  PhysicalSize size;
};

enum class MessageKind { info, warning, error };
struct MessageDialog {
  std::string message;
  std::optional<std::string> title;  // none: the parent window's title
  MessageKind kind = MessageKind::info;
  std::optional<std::string> ok_label;
};
// True when the user acknowledged the message, false when the dialog was dismissed.
using MessageDialogDone = std::function<void(Result<bool>)>;

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" takes every file
};
enum class FileDialogMode { open, save };
struct FileDialog {
  FileDialogMode mode = FileDialogMode::open;
  bool multiple = false;   // open only
  bool directory = false;  // open only: choose folders
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;  // a folder, or a file (its folder and name)
  std::optional<std::string> title;
};
// The chosen paths; none when the user cancelled.
using FileDialogDone = std::function<void(Result<std::optional<std::vector<std::string>>>)>;

class Backend {
 public:
  virtual ~Backend() = default;

  // Connects to the display and the session; build calls it once, before any plugin is set up.
  // An error is the backend failing to start, with its cause.
  virtual Result<void> open(const AppSettings& /*settings*/) { return {}; }
  // Enters the event loop; `ready` runs once on the main thread when windows can be created,
  // with the URLs the first launch was opened with. Returns the exit status.
  virtual int run(BackendEvents events, std::vector<std::string> launch_args,
                  std::function<void(std::vector<std::string> urls)> ready) = 0;
  virtual void post(std::function<void()> job) = 0;  // any thread → main thread
  virtual void quit(int status) = 0;

  virtual Result<void> create_window(const WindowSettings& settings, WebviewContent content) = 0;
  virtual std::optional<std::string> window_of_webview(std::string_view webview) const = 0;
  virtual std::vector<std::string> webviews_of_window(std::string_view window) const = 0;

  // Runs the script in the web view's top-frame document only when that document is admitted
  // (see WebviewContent); `done`, if given, learns on the main thread whether it ran.
  virtual Result<void> eval(std::string_view webview, std::string script, EvalDone done = {}) = 0;
  // As eval(), but only in the given document, and only while it shows.
  virtual Result<void> eval_in_document(std::string_view webview, std::uint64_t document, std::string script) = 0;
  virtual Result<void> load_url(std::string_view webview, const std::string& url) = 0;
  virtual Result<std::string> url(std::string_view webview) const = 0;
  virtual Result<void> focus(std::string_view window) = 0;
  virtual Result<void> set_badge_label(std::string_view window, std::optional<std::string> label) = 0;
  virtual Result<void> install_menu(const menu::Menu& menu) = 0;
  virtual Result<void> show_notification(const Notification& notification) = 0;

  // The name and version of the platform under the framework, e.g. "WebKitGTK 2.50.1".
  virtual std::string platform_version() const = 0;

  // ---- The window, web-view, dialog and opener services of the facilities and plugins ----
  // Dialog answers come through `done`, on the main thread, once; nothing here waits for the
  // user.
  virtual std::vector<std::string> windows() const = 0;  // labels of the open windows
  virtual Result<WindowInfo> window_info(std::string_view window) const = 0;
  virtual Result<void> set_title(std::string_view window, std::string title) = 0;
  virtual Result<void> toggle_maximize(std::string_view window) = 0;
  virtual std::vector<MonitorInfo> monitors() const = 0;  // the primary monitor first
  virtual std::optional<MonitorInfo> monitor_of_window(std::string_view window) const = 0;
  virtual Result<WebviewBounds> webview_bounds(std::string_view webview) const = 0;
  // Turns the developer tools on for the web view and shows them, or hides them when shown.
  virtual Result<void> toggle_devtools(std::string_view webview) = 0;
  virtual void show_message_dialog(std::string_view window, MessageDialog dialog, MessageDialogDone done) = 0;
  virtual void show_file_dialog(std::string_view window, FileDialog dialog, FileDialogDone done) = 0;
  // Hands an address that the caller has checked to the system's handler for its scheme.
  virtual Result<void> open_uri(const std::string& uri) = 0;
  // Ends the event loop; when it has ended the process runs `program` in its place, with the same
  // arguments.
  virtual Result<void> restart(const std::string& program) = 0;
};

// The backend of the executable this library is linked into.
std::unique_ptr<Backend> make_default_backend();

}  // namespace platform
