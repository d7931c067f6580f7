// The web-process side of the command bridge. It runs where the documents live, so it knows which
// document a command comes from: the page scripts and the bridge go only into top-frame documents
// the access policy admits, every message names the URL of the document that posted it, and a
// document that is no longer showing can neither send nor receive anything.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit/webkit-web-process-extension.h>

#include <cerrno>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/acl/page_admission.hpp"
#include "platform/core/startup_trace.hpp"
#include "platform/glib/owned.hpp"
#include "platform/gtk/web_process/bridge_protocol.hpp"

namespace {

using platform::glib::Owned;
using platform::gtk::bridge::BRIDGE_GLOBAL;

struct Settings {
  std::vector<std::string> scripts;
  std::string key;
  platform::acl::PageAdmission admission;
};

// The top-frame document a page shows now: a new one for every cleared window object.
struct PageDocument {
  std::uint64_t generation = 0;
  bool admitted = false;
  std::string url;
  Owned<JSCContext> context;  // admitted documents only

  void clear() { context.reset(); }
};

Settings* settings = nullptr;
WebKitWebProcessExtension* extension = nullptr;
std::map<guint64, PageDocument> documents;  // by page id; this process's main thread only

// What a bridge function of one document knows about itself.
struct DocumentRef {
  guint64 page = 0;
  std::uint64_t generation = 0;
};

const PageDocument* current(const DocumentRef& ref) {
  auto it = documents.find(ref.page);
  if (it == documents.end() || it->second.generation != ref.generation || !it->second.admitted) return nullptr;
  return &it->second;
}

void answer(JSCValue* callback, const char* text) {
  Owned<JSCValue> result(jsc_value_function_call(callback, G_TYPE_STRING, text, G_TYPE_NONE));
}

std::string refusal(std::string_view why) {
  std::string text = "[false,\"";
  text += why;  // our own ASCII text
  text += "\"]";
  return text;
}

// A command in flight: its document and the page's callback.
struct Pending {
  DocumentRef document;
  Owned<JSCValue> callback;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* raw_error = nullptr;
  Owned<WebKitUserMessage> reply(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  Owned<GError> error(raw_error);
  // An answer for a document that has gone is dropped: it was never the new document's.
  if (!current(pending->document)) return;
  GVariant* params = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING))
    answer(pending->callback.get(), g_variant_get_string(params, nullptr));
  else
    answer(pending->callback.get(), refusal("the application did not answer the page message").c_str());
}

// A large payload goes as a sealed memory file, so the UI process receives only a descriptor on
// its main thread; none when no such file can be made (the payload then goes inline).
int memory_file_of(const void* data, gsize size) {
  int fd = memfd_create("vellumora-page-message", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const char* at = static_cast<const char*>(data);
  for (gsize left = size; left > 0;) {
    ssize_t n = write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(fd);
      return -1;
    }
    at += n;
    left -= static_cast<gsize>(n);
  }
  if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0 ||
      lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Payload {
  GVariant* value = nullptr;
  Owned<GUnixFDList> files;  // for a payload that went as a memory file
};

Payload payload_of(JSCValue* payload) {
  Owned<char> text;
  const void* data = nullptr;
  gsize size = 0;
  bool bytes = true;
  if (jsc_value_is_string(payload)) {
    text.reset(jsc_value_to_string(payload));
    data = text.get();
    size = std::strlen(text.get());
    bytes = false;
  } else if (jsc_value_is_array_buffer(payload)) {
    data = jsc_value_array_buffer_get_data(payload, &size);
  } else if (jsc_value_is_typed_array(payload)) {
    data = jsc_value_typed_array_get_data(payload, nullptr);
    size = jsc_value_typed_array_get_size(payload);
  } else {
    return {};
  }
  if (size >= platform::gtk::bridge::FILE_PAYLOAD_BYTES) {
    if (int fd = memory_file_of(data, size); fd >= 0) {
      Owned<GUnixFDList> files(g_unix_fd_list_new());
      gint index = g_unix_fd_list_append(files.get(), fd, nullptr);
      close(fd);
      if (index >= 0)
        return {g_variant_new(platform::gtk::bridge::FILE_PAYLOAD_TYPE, bytes ? TRUE : FALSE, index), std::move(files)};
    }
  }
  if (!bytes) return {g_variant_new_take_string(text.release()), {}};
  return {g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, size ? data : "", size, 1), {}};
}

// bridge.post(command, payload, headers, callback): the payload is the JSON text of the arguments
// or the bytes of an ArrayBuffer / typed array, the headers the JSON text of the named arguments
// beside bytes (or undefined); the callback receives the answer text.
void post(JSCValue* command, JSCValue* payload, JSCValue* headers, JSCValue* callback, gpointer data) {
  const auto& ref = *static_cast<DocumentRef*>(data);
  if (!jsc_value_is_function(callback)) return;
  const PageDocument* document = current(ref);
  if (!document) return answer(callback, refusal("page message from a document that is no longer showing").c_str());
  Payload body = jsc_value_is_string(command) ? payload_of(payload) : Payload{};
  if (!body.value) return answer(callback, refusal("malformed page message").c_str());
  char* name = jsc_value_to_string(command);
  char* named = jsc_value_is_string(headers) ? jsc_value_to_string(headers) : g_strdup("");
  // The tuple of INVOKE_TYPE, built member by member: a format string is parsed anew on every call.
  GVariant* members[] = {g_variant_new_string(settings->key.c_str()), g_variant_new_string(document->url.c_str()),
                         g_variant_new_take_string(name), g_variant_new_variant(body.value),
                         g_variant_new_take_string(named)};
  GVariant* params = g_variant_new_tuple(members, G_N_ELEMENTS(members));
  WebKitWebPage* page = webkit_web_process_extension_get_page(extension, ref.page);
  if (!page) {
    Owned<GVariant> unsent(g_variant_ref_sink(params));
    return answer(callback, refusal("page message from a document that is no longer showing").c_str());
  }
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(platform::gtk::bridge::INVOKE, params, body.files.get());
  auto* pending = new Pending{ref, Owned<JSCValue>::share(callback)};
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
}

void install(JSCContext* context, const DocumentRef& ref) {
  Owned<JSCValue> bridge(jsc_value_new_object(context, nullptr, nullptr));
  Owned<JSCValue> post_fn(jsc_value_new_function(context, "post", G_CALLBACK(post), new DocumentRef(ref),
                                                 +[](gpointer p) { delete static_cast<DocumentRef*>(p); }, G_TYPE_NONE,
                                                 4, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE, JSC_TYPE_VALUE));
  jsc_value_object_set_property(bridge.get(), "post", post_fn.get());
  jsc_context_set_value(context, BRIDGE_GLOBAL, bridge.get());
  for (const std::string& script : settings->scripts) {
    Owned<JSCValue> result(jsc_context_evaluate(context, script.data(), static_cast<gssize>(script.size())));
    jsc_context_clear_exception(context);
  }
  // The core script takes the bridge away; should it not have run, nobody else may find it.
  Owned<JSCValue> global(jsc_context_get_global_object(context));
  jsc_value_object_delete_property(global.get(), BRIDGE_GLOBAL);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;  // frames never get the page API
  PageDocument& document = documents[webkit_web_page_get_id(page)];
  ++document.generation;
  document.clear();
  const char* uri = webkit_frame_get_uri(frame);
  document.url = uri ? uri : "";
  document.admitted = settings->admission.admits(document.url);
  if (!document.admitted) return;
  document.context.reset(webkit_frame_get_js_context_for_script_world(frame, world));
  platform::startup_mark("web process: page scripts install begin");
  install(document.context.get(), DocumentRef{webkit_web_page_get_id(page), document.generation});
  platform::startup_mark("web process: page scripts installed");
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), platform::gtk::bridge::EVAL) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  bool ran = false;
  auto it = documents.find(webkit_web_page_get_id(page));
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING) && it != documents.end() && it->second.admitted) {
    JSCContext* context = it->second.context.get();
    gsize length = 0;
    const char* script = g_variant_get_string(params, &length);
    Owned<JSCValue> result(jsc_context_evaluate(context, script, static_cast<gssize>(length)));
    jsc_context_clear_exception(context);
    ran = true;
  }
  webkit_user_message_send_reply(message, webkit_user_message_new("", g_variant_new_boolean(ran)));
  return TRUE;
}

std::vector<std::string> strings_of(GVariant* init, const char* key) {
  std::vector<std::string> out;
  Owned<GVariant> list(g_variant_lookup_value(init, key, G_VARIANT_TYPE_STRING_ARRAY));
  if (!list) return out;
  gsize n = 0;
  Owned<const gchar*> items(g_variant_get_strv(list.get(), &n));
  for (gsize i = 0; i < n; ++i) out.emplace_back(items.get()[i]);
  return out;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize_with_user_data(
    WebKitWebProcessExtension* ext, const GVariant* user_data) {
  platform::startup_mark("web process: module initialise begin");
  auto* init = const_cast<GVariant*>(user_data);
  if (!init || !g_variant_is_of_type(init, G_VARIANT_TYPE_VARDICT)) return;  // no settings: no page API anywhere
  auto admission = platform::acl::compile_page_admission(strings_of(init, platform::gtk::bridge::INIT_PATTERNS));
  if (!admission) return;
  const char* key = nullptr;
  if (!g_variant_lookup(init, platform::gtk::bridge::INIT_KEY, "&s", &key) || !key || !*key) return;
  settings = new Settings{strings_of(init, platform::gtk::bridge::INIT_SCRIPTS), key, std::move(*admission)};
  extension = ext;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_signal_connect(ext, "page-created", G_CALLBACK(+[](WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
                     g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
                   }),
                   nullptr);
  platform::startup_mark("web process: module initialised");
}
