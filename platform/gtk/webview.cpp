// Web views: the local origin's assets, the page scripts, the command channel, script evaluation.
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/assets/local_origin.hpp"
#include "platform/core/startup_trace.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/web_process/bridge_protocol.hpp"
#include "platform/process/fd.hpp"

namespace platform::gtk {
namespace {

// Scheme handler for the local scheme. It serves the asset found for the requested URI in the
// backend's current asset set, and it reads that set at request time. With no asset set, no URI or
// no matching asset, the request fails with G_IO_ERROR_NOT_FOUND. Otherwise the response is the
// asset's bytes in a memory stream, with their exact length and MIME type.
void serve_asset(WebKitURISchemeRequest* request, gpointer self) {
  auto* backend = static_cast<GtkBackend*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<LocalAsset> asset;
  if (backend->assets() && uri) asset = local_asset(*backend->assets(), uri);
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset at %s", uri ? uri : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // g_bytes_new copies the asset's bytes, so the response does not depend on the LocalAsset once
  // this function returns. The stream holds its own reference, which is why this function's
  // reference is dropped after finishing.
  GBytes* data = g_bytes_new(asset->bytes.data(), asset->bytes.size());
  Owned<GInputStream> stream(g_memory_input_stream_new_from_bytes(data));
  std::string mime(asset->mime_type);
  webkit_uri_scheme_request_finish(request, stream.get(), static_cast<gint64>(asset->bytes.size()), mime.c_str());
  g_bytes_unref(data);
}

// Builds the a{sv} dictionary handed to every web process as its module's initialization data: the
// init scripts and admitted patterns as string arrays, and the invoke key as a string. An empty
// list gives an empty array, not a missing entry.
GVariant* bridge_settings(const WebviewContent& content) {
  GVariantBuilder init;
  g_variant_builder_init(&init, G_VARIANT_TYPE_VARDICT);
  auto strings = [](const std::vector<std::string>& list) {
    GVariantBuilder array;
    g_variant_builder_init(&array, G_VARIANT_TYPE_STRING_ARRAY);
    for (const auto& item : list) g_variant_builder_add(&array, "s", item.c_str());
    return g_variant_builder_end(&array);
  };
  g_variant_builder_add(&init, "{sv}", bridge::INIT_SCRIPTS, strings(content.init_scripts));
  g_variant_builder_add(&init, "{sv}", bridge::INIT_KEY, g_variant_new_string(content.invoke_key.c_str()));
  g_variant_builder_add(&init, "{sv}", bridge::INIT_PATTERNS, strings(content.admitted_patterns));
  return g_variant_builder_end(&init);
}

}  // namespace

// Linear search by view pointer. It gives nullopt for a view that is not in webviews_, for example
// after on_window_closed has erased its window's entries.
std::optional<std::string> GtkBackend::label_of(WebKitWebView* view) const {
  for (const auto& [label, entry] : webviews_)
    if (entry.view == view) return label;
  return std::nullopt;
}

namespace {

// Owns a page message until it is answered; dropped unanswered, it answers for whoever dropped it.
class PendingAnswer {
 public:
  explicit PendingAnswer(WebKitUserMessage* message) : message_(Owned<WebKitUserMessage>::share(message)) {}
  PendingAnswer(const PendingAnswer&) = delete;
  PendingAnswer& operator=(const PendingAnswer&) = delete;
  // Answers with a failure only if send has not already run, so a message whose handler forgot to
  // answer still gets a reply.
  ~PendingAnswer() { send("[false,\"page message dropped without an answer\"]"); }

  void send(std::string text) {
    // Moving the message out first makes every later send, the destructor's included, return at
    // once, so the page gets exactly one reply.
    Owned<WebKitUserMessage> message = std::move(message_);
    if (!message) return;
    // g_variant_new_string requires valid UTF-8, so invalid sequences are replaced before the
    // reply is built rather than handed on as they are.
    if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
      char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
      text = valid;
      g_free(valid);
    }
    webkit_user_message_send_reply(message.get(), webkit_user_message_new("", g_variant_new_string(text.c_str())));
  }

 private:
  Owned<WebKitUserMessage> message_;
};

// Reads a sealed memory file to its end, on whichever thread the channel chooses.
Result<PageData> read_memory_file(const process::UniqueFd& fd, bool bytes) {
  // The size is read once with fstat, and pread then fills exactly that many bytes. For example, a
  // 10000-byte file whose first pread returns 4096 is read again at offset 4096 for the remaining
  // 5904. pread takes an explicit offset, so the descriptor's own file position is neither used
  // nor moved.
  struct stat info {};
  if (fstat(fd.get(), &info) != 0) return fail("page message payload cannot be read", "gtk");
  std::string data(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = pread(fd.get(), data.data() + got, data.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    // A read error, or an end of file before the fstat size is reached, fails the whole payload
    // instead of returning a short one. An empty file skips the loop and gives an empty payload.
    if (n <= 0) return fail("page message payload cannot be read", "gtk");
    got += static_cast<std::size_t>(n);
  }
  if (!bytes) return PageData(std::move(data));
  return PageData(std::vector<std::uint8_t>(data.begin(), data.end()));
}

// A string member of a tuple; it lives as long as the tuple does.
const char* string_member(GVariant* tuple, gsize index) {
  // Nothing here checks the tuple's type, so callers must first check that member index holds a
  // string, as on_user_message does against INVOKE_TYPE.
  GVariant* member = g_variant_get_child_value(tuple, index);
  const char* text = g_variant_get_string(member, nullptr);
  g_variant_unref(member);
  return text;
}

// Accepts three payload forms: a file reference (a bytes flag plus an index into the message's
// descriptor list), a plain string, or a bytestring. Any other type, an out-of-range index or an
// unusable descriptor gives nullopt. Strings and bytes are copied at once. A file is only wrapped
// here and is read when the deferred payload is called.
std::optional<PagePayload> payload_of(GVariant* value, WebKitUserMessage* message) {
  if (g_variant_is_of_type(value, G_VARIANT_TYPE(bridge::FILE_PAYLOAD_TYPE))) {
    gboolean bytes = FALSE;
    gint32 index = -1;
    g_variant_get(value, bridge::FILE_PAYLOAD_TYPE, &bytes, &index);
    GUnixFDList* files = webkit_user_message_get_fd_list(message);
    if (!files || index < 0 || index >= g_unix_fd_list_get_length(files)) return std::nullopt;
    // g_unix_fd_list_get returns a duplicate descriptor owned by the caller, or -1 on failure,
    // which the check below catches. The shared_ptr lets the copyable closure keep that descriptor
    // open until its last copy is gone.
    auto fd = std::make_shared<process::UniqueFd>(g_unix_fd_list_get(files, index, nullptr));
    if (!fd->valid()) return std::nullopt;
    return PagePayload(DeferredPayload{[fd, bytes] { return read_memory_file(*fd, bytes); }});
  }
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
    gsize length = 0;
    const char* text = g_variant_get_string(value, &length);
    return PagePayload(std::string(text, length));
  }
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)) {
    gsize size = 0;
    const auto* data = static_cast<const std::uint8_t*>(g_variant_get_fixed_array(value, &size, 1));
    return PagePayload(std::vector<std::uint8_t>(data, data + size));
  }
  return std::nullopt;
}

}  // namespace

// Returns false for any message not named INVOKE, leaving it to other handlers. Every INVOKE
// message is claimed and answered exactly once: either at once with a "malformed" reply, or later
// through events_. If the answer callback is dropped without being called, PendingAnswer's
// destructor answers.
bool GtkBackend::on_user_message(WebKitWebView* view, WebKitUserMessage* message) {
  if (g_strcmp0(webkit_user_message_get_name(message), bridge::INVOKE) != 0) return false;
  auto pending = std::make_shared<PendingAnswer>(message);
  auto label = label_of(view);
  auto window = label ? window_of_webview(*label) : std::nullopt;
  GVariant* params = webkit_user_message_get_parameters(message);
  // The members read by index below follow INVOKE_TYPE's layout: key 0, document 1, command 2,
  // boxed body 3, headers 4. This check is what makes those reads valid.
  if (!window || !params || !g_variant_is_of_type(params, G_VARIANT_TYPE(bridge::INVOKE_TYPE))) {
    pending->send("[false,\"malformed page message\"]");
    return true;
  }
  // Member by member: a format string is parsed anew on every call, at a few microseconds each.
  const char* key = string_member(params, 0);
  const char* document = string_member(params, 1);
  const char* command = string_member(params, 2);
  const char* headers = string_member(params, 4);
  GVariant* body = g_variant_get_child_value(params, 3);
  // Member 3 is a boxed variant, so its content is unwrapped before payload_of looks at the type.
  // Both references are released, because payload_of keeps only copies or a duplicated descriptor.
  GVariant* inner = g_variant_get_variant(body);
  g_variant_unref(body);
  auto payload = payload_of(inner, message);
  g_variant_unref(inner);
  if (!payload) {
    pending->send("[false,\"malformed page message\"]");
    return true;
  }
  PageMessage page{*label, std::move(*window), document, key, command, std::move(*payload), headers};
  // The callback holds the shared PendingAnswer, so the message stays alive across any thread or
  // delay until the first call sends the answer. Any later call finds nothing left to send.
  events_.page_message(std::move(page), [pending](std::string answer) { pending->send(std::move(answer)); });
  return true;
}

// Succeeds as soon as the message is sent, and the outcome reaches done later. done gets true only
// when the reply carries a boolean true. No reply, an error or any other parameter type gives
// false.
Result<void> GtkBackend::eval(std::string_view webview, std::string script, EvalDone done) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return fail("no web view \"" + std::string(webview) + "\"", "gtk");
  // The web process runs it only in an admitted document, and says whether it did.
  WebKitUserMessage* message = webkit_user_message_new(bridge::EVAL, g_variant_new_string(script.c_str()));
  // The heap copy is the async user data. The callback reclaims it with unique_ptr whether or not
  // it is null, so it is freed exactly once.
  auto* callback = done ? new EvalDone(std::move(done)) : nullptr;
  webkit_web_view_send_message_to_page(
      it->second.view, message, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<EvalDone> then(static_cast<EvalDone*>(data));
        Owned<WebKitUserMessage> reply(
            webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr));
        GVariant* ran = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
        bool yes = ran && g_variant_is_of_type(ran, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(ran);
        if (then) (*then)(yes);
      },
      callback);
  return {};
}

// Fails only for an unknown label. Any navigation error surfaces later through the view's load
// signals.
Result<void> GtkBackend::load_url(std::string_view webview, const std::string& url) {
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return fail("no web view \"" + std::string(webview) + "\"", "gtk");
  webkit_web_view_load_uri(it->second.view, url.c_str());
  return {};
}

Result<std::string> GtkBackend::url(std::string_view webview) const {
  auto it = webviews_.find(webview);
  if (it == webviews_.end()) return fail("no web view \"" + std::string(webview) + "\"", "gtk");
  const char* uri = webkit_web_view_get_uri(it->second.view);
  // A view that has no URI yet reports an empty string rather than an error.
  return std::string(uri ? uri : "");
}

// An unknown view calls done at once, before returning. Otherwise done runs later on completion,
// with the value serialized as compact JSON (indent 0): a script yielding {a:1} gives {"a":1}, and
// a value with no JSON form gives "null".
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

namespace {

// A window's first page. An embedded one goes to the view as its bytes, under its own address:
// the document, its origin and its access are the same as through the scheme handler, which
// would keep the engine some 20 ms longer before the page is committed. Later loads of it, a
// reload among them, go through the handler.
void load_start_page(GtkBackend& backend, WebKitWebView* view, const std::string& start, bool embedded) {
  std::optional<LocalAsset> asset;
  if (embedded && backend.assets()) asset = local_asset(*backend.assets(), start);
  // External URLs, a missing asset set, or an embedded path with no asset all fall back to an
  // ordinary load. A missing asset then reaches serve_asset, which reports not found.
  if (!asset) return webkit_web_view_load_uri(view, start.c_str());
  GBytes* data = g_bytes_new(asset->bytes.data(), asset->bytes.size());
  std::string mime(asset->mime_type);
  // The start URL serves as the base URI, so the bytes get the local origin and relative
  // references resolve against it.
  webkit_web_view_load_bytes(view, data, mime.c_str(), nullptr, start.c_str());
  g_bytes_unref(data);
}

}  // namespace

void decide_downloads(GtkBackend& backend, WebKitWebView* view, const WebviewContent& content);  // downloads.cpp

// Creates the web view of a window: its content manager, scripts and channel.
WebKitWebView* make_webview(GtkBackend& backend, const WindowSettings& settings, const WebviewContent& content,
                            const std::string& module_dir, bool& scheme_registered) {
  // All views share the default context. The scheme, its security flag, the module directory and
  // the bridge settings are therefore set only once, from the content of the first window created.
  // Later windows' init scripts, key and patterns do not change them.
  WebKitWebContext* context = webkit_web_context_get_default();
  if (!scheme_registered) {
    // The backend pointer is stored with no destroy notify, so the backend must outlive the
    // context's use of this handler.
    webkit_web_context_register_uri_scheme(context, std::string(LOCAL_SCHEME).c_str(), serve_asset, &backend, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(LOCAL_SCHEME).c_str());
    // Every web process gets the bridge module, which alone injects the page scripts.
    webkit_web_context_set_web_process_extensions_directory(context, module_dir.c_str());
    webkit_web_context_set_web_process_extensions_initialization_user_data(context, bridge_settings(content));
    scheme_registered = true;
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  decide_downloads(backend, view, content);
  g_signal_connect(view, "user-message-received",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitUserMessage* message, gpointer self) -> gboolean {
                     return static_cast<GtkBackend*>(self)->on_user_message(v, message);
                   }),
                   &backend);
  // A failed navigation keeps the page that is showing, rather than an engine error page.
  g_signal_connect(view, "load-failed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) -> gboolean {
                     return TRUE;
                   }),
                   nullptr);

  // Marks commit and finish in the startup trace. On finish it calls load_finished_hook only when
  // a hook is set and the view is still registered under a label.
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
                     auto* b = static_cast<GtkBackend*>(self);
                     if (event == WEBKIT_LOAD_COMMITTED) startup_mark("load committed");
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     startup_mark("load finished");
                     if (!b->load_finished_hook) return;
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
    // Each channel is scaled from 0–255 to 0.0–1.0, so 128 becomes about 0.502.
    GdkRGBA rgba{c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f};
    webkit_web_view_set_background_color(view, &rgba);
  }

  // An AppPath becomes a local-scheme URL and is marked embedded, so load_start_page may load it
  // from the asset set. An ExternalUrl is loaded as given.
  const auto* path = std::get_if<AppPath>(&settings.url);
  std::string start = path ? local_url(path->path) : std::get<ExternalUrl>(settings.url).url;
  load_start_page(backend, view, start, path != nullptr);
  return view;
}

}  // namespace platform::gtk
