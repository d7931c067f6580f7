// The event loop: GtkApplication with single-instance launches and URL opening.
#include <glib/gstdio.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/app/configuration.hpp"
#include "platform/core/startup_trace.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {
namespace {

struct PostedJob {
  std::function<void()> job;
};

gboolean run_posted(gpointer data) {
  static_cast<PostedJob*>(data)->job();
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<PostedJob*>(data); }

bool has_render_node() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
    if (entry.path().filename().string().starts_with("renderD")) return true;
  return false;
}

// Without a GPU render node (a virtual display, most containers) WebKit's DMA-BUF renderer and
// its accelerated compositing draw blank pages; machines with one keep the fast video path. A
// variable the user has set wins.
void apply_renderer_workarounds() {
  if (has_render_node()) return;
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
}

// GTK_THEME outranks every setting of the desktop and the application, and GTK reads it as it
// starts: a forced light appearance drops its dark variant first. GTK has one appearance per
// process, so the first window's theme decides.
void keep_light_theme_variable() {
  const char* theme = g_getenv("GTK_THEME");
  if (!theme) return;
  std::string light = light_theme_name(theme);
  if (light != theme) g_setenv("GTK_THEME", light.c_str(), TRUE);
}

// RFC 3986's scheme and its colon, as GLib tells a URI from a file name.
bool starts_with_scheme(std::string_view arg) {
  const auto colon = arg.find(':');
  if (colon == 0 || colon == std::string_view::npos || !g_ascii_isalpha(arg[0])) return false;
  return std::all_of(arg.begin() + 1, arg.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return g_ascii_isalnum(c) || c == '+' || c == '-' || c == '.';
  });
}

// The soft limit of open files is often 1,024 while the hard one is far higher; every page
// message with a large payload holds a descriptor until it is read. The web processes inherit
// the raised limit.
void raise_open_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)setrlimit(RLIMIT_NOFILE, &limit);
}

}  // namespace

GtkBackend::GtkBackend() = default;
GtkBackend::~GtkBackend() {
  if (fill_source_ != 0) g_source_remove(fill_source_);  // it would reach a backend that is gone
}

Result<void> GtkBackend::open(const AppSettings& settings) {
  startup_mark("backend open begin");
  raise_open_file_limit();
  apply_renderer_workarounds();
  const auto& windows = settings.app.windows;
  if (!windows.empty() && windows.front().theme == Theme::light) keep_light_theme_variable();
  // gtk_init would print a warning and exit(1) on its own; the caller reports the failure.
  if (!gtk_init_check()) {
    const char* display = g_getenv("WAYLAND_DISPLAY");
    if (!display) display = g_getenv("DISPLAY");
    return fail(std::string("no display could be opened") +
                    (display ? std::string(" at ") + display : ": neither DISPLAY nor WAYLAND_DISPLAY is set"),
                "gtk");
  }
  startup_mark("gtk initialised");
  const std::string& id = settings.identifier;
  if (!g_application_id_is_valid(id.c_str()))
    return fail("the application identifier \"" + id + "\" is not a valid application id", "gtk");
  launcher_ = launcher_entry(id);
  app_ = Owned<GtkApplication>(gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN));
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, &error)) {
    std::string cause = error ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot register the application " + id + ": " + cause, "gtk");
  }
  startup_mark("application registered");
  return {};
}

int GtkBackend::run(BackendEvents events, std::vector<std::string> launch_args,
                    std::function<void(std::vector<std::string>)> ready) {
  events_ = std::move(events);
  ready_ = std::move(ready);
  if (!app_) return 1;  // open() failed or was never called; build reports that
  g_signal_connect(app_.get(), "activate", G_CALLBACK(+[](GtkApplication*, gpointer self) {
                     static_cast<GtkBackend*>(self)->on_activate();
                   }),
                   this);
  g_signal_connect(app_.get(), "open",
                   G_CALLBACK(+[](GtkApplication*, GFile** files, gint n, gchar*, gpointer self) {
                     std::vector<std::string> uris;
                     for (gint i = 0; i < n; ++i) {
                       char* uri = g_file_get_uri(files[i]);
                       if (uri) uris.emplace_back(uri);
                       g_free(uri);
                     }
                     static_cast<GtkBackend*>(self)->on_open(std::move(uris));
                   }),
                   this);
  // The program takes no options: GApplication would parse anything that looks like one (and
  // stop at one it does not know, or print its help), so only the arguments that can be links
  // reach it. It opens them here or hands them to the running instance.
  std::vector<char*> argv;
  static char program[] = "vellumora";
  argv.push_back(program);
  for (auto& arg : launch_args)
    if (starts_with_scheme(arg)) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(app_.get()), static_cast<int>(argv.size() - 1), argv.data());
  return status_ != 0 ? status_ : status;
}

void GtkBackend::start_ready(std::vector<std::string> urls) {
  ready_done_ = true;
  startup_mark("ready begin");
  // The application lives as long as it has windows; hold it across the ready step.
  g_application_hold(G_APPLICATION(app_.get()));
  ready_(std::move(urls));
  startup_mark("ready end");
  g_application_release(G_APPLICATION(app_.get()));
}

void GtkBackend::on_activate() {
  if (!ready_done_) return start_ready({});
  for (auto& [label, entry] : windows_) gtk_window_present(entry.window);
}

void GtkBackend::on_open(std::vector<std::string> uris) {
  if (!ready_done_) return start_ready(std::move(uris));
  if (events_.opened) events_.opened(std::move(uris));
}

void GtkBackend::post(std::function<void()> job) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new PostedJob{std::move(job)}, free_posted);
}

void GtkBackend::quit(int status) {
  status_ = status;
  if (app_) g_application_quit(G_APPLICATION(app_.get()));
}

}  // namespace platform::gtk
