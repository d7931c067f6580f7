// The baselines for page-command round trips: a bare WebKitGTK program whose page sends N
// messages with replies to a handler that answers at once, then reports the elapsed time. The
// messages go as script messages with replies or, given a folder holding the web-process module
// of bare_user_message_module.cpp, as web-process user messages: the transport the shell uses.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/main_window.hpp"

// Round trips per run; the first argument replaces it, and a non-numeric one gives 0 and an empty
// loop.
static int count = 1000;
static const char* module_dir = nullptr;  // set: user messages through the module found there

// User-message path: answers only messages named "bench", with the same reply text the script path
// gives; returning FALSE leaves other names unhandled.
static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), "bench") != 0) return FALSE;
  webkit_user_message_send_reply(message, webkit_user_message_new("bench", g_variant_new_string("[true,null]")));
  return TRUE;
}

// Every script message is answered at once; the "done <ms>" message sent after the loop also
// prints the page-measured time (the text after its 5-character prefix) and quits.
static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer app) {
  char* text = jsc_value_to_string(value);
  std::string body = text ? text : "";
  g_free(text);
  if (body.starts_with("done ")) {
    std::printf("bare-webkitgtk %d round trips: %s ms\n", count, body.c_str() + 5);
    std::fflush(stdout);
    g_application_quit(G_APPLICATION(app));
  }
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), "[true,null]");
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

static void on_activate(GtkApplication* app, gpointer) {
  GtkWidget* window = gtk_application_window_new(app);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // A null world name registers the handler in the default script world, where the page's script
  // runs.
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(on_message), app);
  // Set before the view and its web process are created, so the module in that folder is loaded
  // for this view.
  if (module_dir) webkit_web_context_set_web_process_extensions_directory(webkit_web_context_get_default(), module_dir);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_signal_connect(view, "user-message-received", G_CALLBACK(on_user_message), nullptr);
  gtk_window_set_default_size(GTK_WINDOW(window), vellumora::config::MAIN_WINDOW_WIDTH,
                              vellumora::config::MAIN_WINDOW_HEIGHT);
  gtk_window_set_child(GTK_WINDOW(window), view);
  // With the module, each send is a Promise resolved by __post's callback; otherwise it is
  // postMessage's reply promise. Either reply is JSON-parsed, as the shell's page would do.
  std::string send = module_dir ? "new Promise(function (r) { window.__post(JSON.stringify({cmd: 'x', args: {}}), r); })"
                                : "h.postMessage(JSON.stringify({cmd: 'x', args: {}}))";
  // Each reply is awaited before the next send, so the time covers N sequential round trips; the
  // final report goes through the script handler in both modes.
  std::string page = "<script>(async function(){ var h = window.webkit.messageHandlers.bench;"
                     " var t0 = performance.now(); for (var i = 0; i < " + std::to_string(count) +
                     "; i++) { JSON.parse(await " + send + "); }"
                     " h.postMessage('done ' + (performance.now() - t0).toFixed(1)); })();</script>";
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page.c_str(), "about:blank");
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
  if (argc > 1) count = std::atoi(argv[1]);
  if (argc > 2) module_dir = argv[2];
  // FALSE keeps any value already set in the environment.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  GtkApplication* app = gtk_application_new("app.vellumora.bench.roundtrip", G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), nullptr);
  // Only the program name reaches GApplication, so the benchmark's own arguments are not parsed as
  // options.
  char* args[] = {argv[0], nullptr};
  int status = g_application_run(G_APPLICATION(app), 1, args);
  g_object_unref(app);
  return status;
}
