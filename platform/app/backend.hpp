#pragma once
// What a backend provides: the event loop, windows with web views, and the system services
// behind them. Windows and web views are named by label. Every method but post() is called on
// the main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/handle.hpp"
#include "platform/app/window_settings.hpp"
#include "platform/core/error.hpp"

namespace platform {

class EmbeddedAssetMap;
namespace menu {
struct Menu;
}

// What a new window's web view shows and runs.
struct WebviewContent {
  std::vector<std::string> init_scripts;  // top frame only, at document start, in order
  const EmbeddedAssetMap* assets = nullptr;  // served at the local origin
};

// A message from a page script: answered once through `reply`, from any thread.
struct PageMessage {
  std::string webview;   // label of the web view that sent it
  std::string page_url;  // the URL of its document at that moment
  std::string body;      // the message's JSON text
};
using PageReply = std::function<void(bool ok, std::string json_text)>;

struct BackendEvents {
  std::string application_id;  // the bundle identifier, for single-instance launches
  std::function<void(PageMessage, PageReply)> page_message;
  std::function<void(std::string item_id)> menu_event;
  // URLs the application was opened with by a later launch (single instance).
  std::function<void(std::vector<std::string> urls)> opened;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Enters the event loop; `ready` runs once on the main thread when windows can be created,
  // with the URLs the first launch was opened with. Returns the exit status.
  virtual int run(BackendEvents events, std::vector<std::string> launch_args,
                  std::function<void(std::vector<std::string> urls)> ready) = 0;
  virtual void post(std::function<void()> job) = 0;  // any thread → main thread
  virtual void quit(int status) = 0;

  virtual Result<void> create_window(const WindowSettings& settings, WebviewContent content) = 0;
  virtual std::optional<std::string> window_of_webview(std::string_view webview) const = 0;
  virtual std::vector<std::string> webviews_of_window(std::string_view window) const = 0;

  virtual Result<void> eval(std::string_view webview, std::string script) = 0;
  virtual Result<std::string> url(std::string_view webview) const = 0;
  virtual Result<void> focus(std::string_view window) = 0;
  virtual Result<void> set_badge_label(std::string_view window, std::optional<std::string> label) = 0;
  virtual Result<void> install_menu(const menu::Menu& menu) = 0;
  virtual Result<void> show_notification(const Notification& notification) = 0;

  // The name and version of the platform under the framework, e.g. "WebKitGTK 2.50.1".
  virtual std::string platform_version() const = 0;
};

// The backend of the executable this library is linked into.
std::unique_ptr<Backend> make_default_backend();

}  // namespace platform
