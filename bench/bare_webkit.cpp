// The baseline: a bare GTK 4 + WebKitGTK program that shows a page and ends when it has loaded.
// It marks the start-up steps it shares with Vellumora, under the same names, for the profile.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "config/main_window.hpp"
#include "platform/core/startup_trace.hpp"

// HTML read from the file named by the first argument, before the application runs.
static std::string page;

// Marks COMMITTED and FINISHED; on FINISHED it prints "loaded" for whoever runs the program, then
// quits.
static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer app) {
  if (event == WEBKIT_LOAD_COMMITTED) platform::startup_mark("load committed");
  if (event != WEBKIT_LOAD_FINISHED) return;
  platform::startup_mark("load finished");
  std::puts("loaded");
  std::fflush(stdout);
  g_application_quit(G_APPLICATION(app));
}

// after-paint fires on every frame; std::exchange lets only the first one mark.
static void on_after_paint(GdkFrameClock*, gpointer) {
  static bool painted = false;
  if (!std::exchange(painted, true)) platform::startup_mark("first frame painted");
}

// The frame clock is only available once the widget is realised, hence waiting for map.
static void on_map(GtkWidget* widget, gpointer) {
  if (GdkFrameClock* clock = gtk_widget_get_frame_clock(widget))
    g_signal_connect(clock, "after-paint", G_CALLBACK(on_after_paint), nullptr);
}

static void on_activate(GtkApplication* app, gpointer) {
  // Marks use the same names as the shell's start-up, so the two profiles line up.
  platform::startup_mark("ready begin");
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_default_size(GTK_WINDOW(window), vellumora::config::MAIN_WINDOW_WIDTH,
                              vellumora::config::MAIN_WINDOW_HEIGHT);
  GtkWidget* view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load), app);
  gtk_window_set_child(GTK_WINDOW(window), view);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "about:blank");
  platform::startup_mark("web view created");
  // Connected before presenting the window so the first map is not missed.
  g_signal_connect(window, "map", G_CALLBACK(on_map), nullptr);
  gtk_window_present(GTK_WINDOW(window));
  platform::startup_mark("window created");
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_webkit <page.html>\n");
    return 2;
  }
  // A file that cannot be opened leaves the page empty rather than stopping the program.
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  page = text.str();
  // FALSE keeps any value the caller already set.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  GtkApplication* app = gtk_application_new("app.vellumora.bench.bare", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  char* args[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, args);
  g_object_unref(app);
  return status;
}
