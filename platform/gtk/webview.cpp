// Web views: the local origin's assets, the page scripts, the command channel, script evaluation.
#include <cstring>

#include "platform/app/state.hpp"
#include "platform/gtk/gtk_backend.hpp"

namespace platform::gtk {
namespace {

const char* mime_of(std::string_view path) {
  auto ends = [&](std::string_view ext) { return path.ends_with(ext); };
  if (ends(".html") || ends(".htm")) return "text/html";
  if (ends(".js") || ends(".mjs")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

void serve_asset(WebKitURISchemeRequest* request, gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  const char* host_uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string key = path && *path ? path : "/";
  if (key == "/") key = "/index.html";
  // Only our own host is served; any other name under the scheme finds nothing.
  std::string expected = std::string(LOCAL_SCHEME) + "://" + std::string(LOCAL_HOST) + "/";
  std::optional<std::vector<std::uint8_t>> bytes;
  if (backend->assets() && host_uri && std::string_view(host_uri).starts_with(expected))
    bytes = backend->assets()->get(key);
  if (!bytes) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset %s", key.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes* data = g_bytes_new(bytes->data(), bytes->size());
  Owned<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(bytes->size()), mime_of(key));
  g_bytes_unref(data);
}

}  // namespace

std::optional<std::string> GtkBackend::label_of(WebKitWebView* view) const {
  for (const auto& [label, entry] : webviews_)
    if (entry.view == view) return label;
  return std::nullopt;
}

void GtkBackend::on_page_message(WebKitWebView* view, JSCValue* value, WebKitScriptMessageReply* reply) {
  auto label = label_of(view);
  webkit_script_message_reply_ref(reply);
  // The answer is a value of the context the message came from.
  auto context = std::make_shared<Owned<JSCContext>>(Owned<JSCContext>::share(jsc_value_get_context(value)));
  auto answer = [reply, context](bool ok, std::string json_text) {
    std::string text = std::string("[") + (ok ? "true" : "false") + "," + json_text + "]";
    Owned<JSCValue> result(jsc_value_new_string(context->get(), text.c_str()));
    webkit_script_message_reply_return_value(reply, result.get());
    webkit_script_message_reply_unref(reply);
  };
  if (!label || !jsc_value_is_string(value)) {
    answer(false, "\"malformed page message\"");
    return;
  }
  char* body = jsc_value_to_string(value);
  const char* uri = webkit_web_view_get_uri(view);
  PageMessage message{*label, uri ? uri : "", body ? body : ""};
  g_free(body);
  // The channel answers exactly once, and on this thread.
  events_.page_message(std::move(message), std::move(answer));
}

Result<void> GtkBackend::eval(std::string_view webview, std::string script) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return fail("no web view \"" + std::string(webview) + "\"", "gtk");
  webkit_web_view_evaluate_javascript(it->second.view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
  return {};
}

Result<std::string> GtkBackend::url(std::string_view webview) const {
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return fail("no web view \"" + std::string(webview) + "\"", "gtk");
  const char* uri = webkit_web_view_get_uri(it->second.view);
  return std::string(uri ? uri : "");
}

void GtkBackend::evaluate_with_result(std::string_view webview, std::string script,
                                      std::function<void(Result<std::string>)> done) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return done(fail("no web view", "gtk"));
  auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
  webkit_web_view_evaluate_javascript(
      it->second.view, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(Result<std::string>)>> cb(
            static_cast<std::function<void(Result<std::string>)>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (!value) {
          (*cb)(fail(error ? error->message : "evaluation failed", "gtk"));
          if (error) g_error_free(error);
          return;
        }
        char* json = jsc_value_to_json(value, 0);
        (*cb)(std::string(json ? json : "null"));
        g_free(json);
        g_object_unref(value);
      },
      callback);
}

// Creates the web view of a window: its content manager, scripts and channel.
WebKitWebView* make_webview(GtkBackend& backend, const WindowSettings& settings,
                            const WebviewContent& content, bool& scheme_registered) {
  WebKitWebContext* context = webkit_web_context_get_default();
  if (!scheme_registered) {
    webkit_web_context_register_uri_scheme(context, std::string(LOCAL_SCHEME).c_str(), serve_asset, &backend, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(LOCAL_SCHEME).c_str());
    scheme_registered = true;
  }
  Owned<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  for (const auto& script : content.init_scripts) {
    WebKitUserScript* user_script = webkit_user_script_new(
        script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(manager.get(), user_script);
    webkit_user_script_unref(user_script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "vellumora", nullptr);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager.get(),
                                            "web-context", context, nullptr));
  using Route = std::pair<GtkBackend*, WebKitWebView*>;
  auto on_message = +[](WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer data) -> gboolean {
    auto* route = static_cast<Route*>(data);
    route->first->on_page_message(route->second, value, reply);
    return TRUE;  // answered later, through the reply
  };
  g_signal_connect_data(manager.get(), "script-message-with-reply-received::vellumora", G_CALLBACK(on_message),
                        new Route(&backend, view), +[](gpointer data, GClosure*) { delete static_cast<Route*>(data); },
                        GConnectFlags{});
  // A failed navigation keeps the page that is showing, rather than an engine error page.
  g_signal_connect(view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) -> gboolean {
                     return TRUE;
                   }),
                   nullptr);

  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
                     auto* b = static_cast<GtkBackend*>(self);
                     if (event != WEBKIT_LOAD_FINISHED || !b->load_finished_hook) return;
                     auto label = b->label_of(v);
                     const char* uri = webkit_web_view_get_uri(v);
                     if (label) b->load_finished_hook(*label, uri ? uri : "");
                   }),
                   &backend);

  WebKitSettings* web_settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(web_settings, !settings.javascript_disabled);
  if (settings.user_agent) webkit_settings_set_user_agent(web_settings, settings.user_agent->c_str());
  if (settings.devtools.value_or(false)) webkit_settings_set_enable_developer_extras(web_settings, TRUE);
  if (settings.background_color) {
    const auto& c = *settings.background_color;
    GdkRGBA rgba{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
    webkit_web_view_set_background_color(view, &rgba);
  }

  std::string start;
  if (const auto* path = std::get_if<AppPath>(&settings.url)) {
    std::string p = path->path;
    if (!p.starts_with("/")) p.insert(0, "/");
    start = std::string(LOCAL_SCHEME) + "://" + std::string(LOCAL_HOST) + p;
  } else {
    start = std::get<ExternalUrl>(settings.url).url;
  }
  webkit_web_view_load_uri(view, start.c_str());
  return view;
}

}  // namespace platform::gtk
