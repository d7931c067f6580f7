// The web-process side of the command bridge. It runs where the documents live, so it knows which
// document a command comes from: the page scripts and the bridge go only into top-frame documents
// the access policy admits, every message names the URL and id of the document that posted it, and
// a document that is not showing (gone, or waiting in the back/forward cache) can neither send nor
// receive anything. One that the cache shows again is current again.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>
#include <webkit/webkit-web-process-extension.h>

#include <cerrno>

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/acl/page_admission.hpp"
#include "platform/app/documents.hpp"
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

// The admitted top-frame document a page shows now, if any: a new one for every cleared window
// object, or one the back/forward cache shows again.
struct ShowingDocument {
  std::uint64_t id = 0;  // 0: none of ours shows
  Owned<JSCContext> context;

  void clear() {
    context.reset();
    id = 0;
  }
};

Settings* settings = nullptr;
WebKitWebProcessExtension* extension = nullptr;
std::map<guint64, ShowingDocument> showing;  // by page id; this process's main thread only
// Seeded at random, so that ids stay distinct across the web processes a view goes through.
std::uint64_t last_document = 0;

// What a bridge function of one document knows about itself.
struct DocumentRef {
  guint64 page = 0;
  std::uint64_t id = 0;
  std::string url;
};

// The context of the document the page's top frame shows now. (The top frame is deprecated only
// for the engine's site isolation, which this program does not turn on.)
JSCContext* showing_context(WebKitWebPage* page) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  return frame ? webkit_frame_get_js_context_for_script_world(frame, webkit_script_world_get_default()) : nullptr;
}

// Whether the top frame shows the document of this context now: the engine gives each document's
// global object one context, and the one we hold stays the same object.
bool frame_shows(WebKitWebPage* page, JSCContext* context) {
  if (!context) return false;
  Owned<JSCContext> now(showing_context(page));
  return now.get() == context;
}

// The page of a document that shows now; none when it is gone or hidden.
WebKitWebPage* current(guint64 page_id, std::uint64_t document) {
  auto it = showing.find(page_id);
  if (it == showing.end() || it->second.id != document) return nullptr;
  WebKitWebPage* page = webkit_web_process_extension_get_page(extension, page_id);
  return page && frame_shows(page, it->second.context.get()) ? page : nullptr;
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

// A command in flight: its document, the page's callback, and the memory files it holds.
struct Pending {
  guint64 page = 0;
  std::uint64_t document = 0;
  Owned<JSCValue> callback;
  unsigned files = 0;
};

// The answers that reached documents waiting in the back/forward cache, the longest hidden first:
// each gets its answers when it shows again.
struct HeldAnswers {
  std::uint64_t document = 0;
  std::vector<std::pair<Owned<JSCValue>, std::string>> answers;  // the page's callback, its answer
};
std::deque<HeldAnswers> hidden;

HeldAnswers* held_for(std::uint64_t document) {
  for (auto& entry : hidden)
    if (entry.document == document) return &entry;
  return nullptr;
}

// Memory files of messages not yet answered, in this process. Each costs a descriptor here and
// in the UI process until its answer; past the bound, messages wait (in order) for answers.
constexpr unsigned MAX_FILES_IN_FLIGHT = 64;
unsigned files_in_flight = 0;
void send_waiting();

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  files_in_flight -= pending->files;
  GError* raw_error = nullptr;
  Owned<WebKitUserMessage> reply(webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &raw_error));
  Owned<GError> error(raw_error);
  GVariant* params = reply ? webkit_user_message_get_parameters(reply.get()) : nullptr;
  std::string text = params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING)
                         ? g_variant_get_string(params, nullptr)
                         : refusal("the application did not answer the page message");
  // An answer for a document that has gone is dropped: it was never the new document's. One for
  // a document in the cache waits until it shows again.
  if (current(pending->page, pending->document)) {
    answer(pending->callback.get(), text.c_str());
  } else if (HeldAnswers* held = held_for(pending->document)) {
    held->answers.emplace_back(std::move(pending->callback), std::move(text));
  }
  send_waiting();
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

bool goes_as_file(gsize size) { return size >= platform::gtk::bridge::FILE_PAYLOAD_BYTES; }

// Text or bytes of one member: borrowed from the page while the message is sent at once, owned
// while it waits.
struct Data {
  const char* borrowed = nullptr;
  gsize size = 0;
  bool bytes = false;
  std::optional<std::string> owned;

  const char* at() const { return owned ? owned->c_str() : borrowed ? borrowed : ""; }
  void keep() {
    if (!owned) owned.emplace(at(), size);
  }
};

// The member of INVOKE_TYPE for `data`: inline, or a memory file appended to `files`.
GVariant* member_of(const Data& data, bool payload, Owned<GUnixFDList>& files, unsigned& count) {
  namespace bridge = platform::gtk::bridge;
  if (goes_as_file(data.size)) {
    if (int fd = memory_file_of(data.at(), data.size); fd >= 0) {
      if (!files) files.reset(g_unix_fd_list_new());
      gint index = g_unix_fd_list_append(files.get(), fd, nullptr);
      close(fd);
      if (index >= 0) {
        ++count;
        if (!payload) return g_variant_new_handle(index);
        return g_variant_new(bridge::FILE_PAYLOAD_TYPE, data.bytes ? TRUE : FALSE, index);
      }
    }
  }
  if (!data.bytes) return g_variant_new_string(data.at());
  return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data.at(), data.size, 1);
}

// One command on its way to the UI process.
struct Outgoing {
  DocumentRef document;
  std::string name;
  Data payload;
  Data headers;
  Owned<JSCValue> callback;

  unsigned files() const { return goes_as_file(payload.size) + goes_as_file(headers.size); }
};

std::deque<Outgoing> waiting;  // behind the bound, in the order the pages posted them

void send(Outgoing& out) {
  WebKitWebPage* page = current(out.document.page, out.document.id);
  if (!page) {
    // Sent now it would come from a document that does not show. One in the cache hears so when
    // it shows again; the answer of a gone one would be dropped anyway.
    if (HeldAnswers* held = held_for(out.document.id))
      held->answers.emplace_back(std::move(out.callback), refusal("page message from a document that is no longer showing"));
    return;
  }
  Owned<GUnixFDList> files;
  unsigned count = 0;
  GVariant* payload = member_of(out.payload, true, files, count);
  GVariant* headers = member_of(out.headers, false, files, count);
  // The tuple of INVOKE_TYPE, built member by member: a format string is parsed anew on every call.
  GVariant* members[] = {g_variant_new_string(settings->key.c_str()), g_variant_new_string(out.document.url.c_str()),
                         g_variant_new_string(out.name.c_str()), g_variant_new_variant(payload),
                         g_variant_new_variant(headers), g_variant_new_uint64(out.document.id)};
  GVariant* params = g_variant_new_tuple(members, G_N_ELEMENTS(members));
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(platform::gtk::bridge::INVOKE, params, files.get());
  files_in_flight += count;
  auto* pending = new Pending{out.document.page, out.document.id, std::move(out.callback), count};
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, pending);
}

void send_waiting() {
  while (!waiting.empty() &&
         (files_in_flight == 0 || files_in_flight + waiting.front().files() <= MAX_FILES_IN_FLIGHT)) {
    Outgoing out = std::move(waiting.front());
    waiting.pop_front();
    send(out);
  }
}

// The page's value as text or bytes; false for anything else.
bool data_of(JSCValue* value, Data& data, Owned<char>& text) {
  if (jsc_value_is_string(value)) {
    text.reset(jsc_value_to_string(value));
    data.borrowed = text.get();
    data.size = std::strlen(text.get());
  } else if (jsc_value_is_array_buffer(value)) {
    data.borrowed = static_cast<const char*>(jsc_value_array_buffer_get_data(value, &data.size));
    data.bytes = true;
  } else if (jsc_value_is_typed_array(value)) {
    data.borrowed = static_cast<const char*>(jsc_value_typed_array_get_data(value, nullptr));
    data.size = jsc_value_typed_array_get_size(value);
    data.bytes = true;
  } else {
    return false;
  }
  return true;
}

// The command's name, whole: the engine's conversion stops at a lone surrogate and a C string at
// a NUL, and either would make another name of it.
std::optional<std::string> name_of(JSCValue* command) {
  if (!jsc_value_is_string(command)) return std::nullopt;
  Owned<GBytes> bytes(jsc_value_to_string_as_bytes(command));
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  std::string name(data ? data : "", size);
  std::size_t units = 0;  // UTF-16 code units of the converted text
  for (unsigned char c : name) units += ((c & 0xC0) != 0x80) + ((c & 0xF8) == 0xF0);
  Owned<JSCValue> length(jsc_value_object_get_property(command, "length"));
  bool whole =
      length && jsc_value_is_number(length.get()) && jsc_value_to_double(length.get()) == static_cast<double>(units);
  if (!whole || name.find('\0') != std::string::npos) return std::nullopt;
  return name;
}

// bridge.post(command, payload, headers, callback): the payload is the JSON text of the arguments
// or the bytes of an ArrayBuffer / typed array, the headers the JSON text of the named arguments
// beside bytes (or undefined); the callback receives the answer text.
void post(JSCValue* command, JSCValue* payload, JSCValue* headers, JSCValue* callback, gpointer data) {
  const auto& ref = *static_cast<DocumentRef*>(data);
  if (!jsc_value_is_function(callback)) return;
  if (!current(ref.page, ref.id))
    return answer(callback, refusal("page message from a document that is no longer showing").c_str());
  Outgoing out{ref, {}, {}, {}, {}};
  Owned<char> payload_text;
  Owned<char> headers_text;
  auto name = name_of(command);
  if (!name || !data_of(payload, out.payload, payload_text))
    return answer(callback, refusal("malformed page message").c_str());
  if (jsc_value_is_string(headers)) data_of(headers, out.headers, headers_text);
  out.headers.bytes = false;
  out.name = std::move(*name);
  out.callback = Owned<JSCValue>::share(callback);
  if (waiting.empty() && (files_in_flight == 0 || files_in_flight + out.files() <= MAX_FILES_IN_FLIGHT))
    return send(out);
  out.payload.keep();
  out.headers.keep();
  waiting.push_back(std::move(out));
}

void tell_view(WebKitWebPage* page, std::uint64_t document, unsigned char state) {
  webkit_web_page_send_message_to_view(
      page, webkit_user_message_new(platform::gtk::bridge::DOCUMENT,
                                    g_variant_new(platform::gtk::bridge::DOCUMENT_TYPE, document, state)),
      nullptr, nullptr, nullptr);
}

bool property_true(JSCValue* object, const char* name) {
  Owned<JSCValue> value(jsc_value_object_get_property(object, name));
  return value && jsc_value_to_boolean(value.get());
}

// A document's own pageshow and pagehide, seen before any page listener: leaving for the cache or
// for good, and coming back from the cache. Events the page dispatches itself are not trusted.
struct Transition {
  DocumentRef document;
  bool show = false;
};

void on_transition(JSCValue* event, gpointer data) {
  const auto& transition = *static_cast<Transition*>(data);
  const DocumentRef& ref = transition.document;
  if (!jsc_value_is_object(event) || !property_true(event, "isTrusted")) return;
  bool persisted = property_true(event, "persisted");
  WebKitWebPage* page = webkit_web_process_extension_get_page(extension, ref.page);
  if (!page) return;
  // While its pagehide and unload listeners run the document still shows, and may still send.
  if (!transition.show) {
    if (persisted) {
      hidden.push_back(HeldAnswers{ref.id, {}});
      if (hidden.size() > platform::HIDDEN_DOCUMENTS_KEPT) hidden.pop_front();
    }
    return tell_view(page, ref.id, persisted ? platform::gtk::bridge::DOCUMENT_HIDDEN : platform::gtk::bridge::DOCUMENT_GONE);
  }
  if (!persisted) return;  // its first showing: it has been current since its window was made
  // Dispatched to this document as the frame shows it again, so the frame's context is its own.
  Owned<JSCContext> context(showing_context(page));
  if (!context) return;
  ShowingDocument& record = showing[ref.page];
  record.clear();
  record.id = ref.id;
  record.context = std::move(context);
  tell_view(page, ref.id, platform::gtk::bridge::DOCUMENT_SHOWN);
  for (auto it = hidden.begin(); it != hidden.end(); ++it) {
    if (it->document != ref.id) continue;
    HeldAnswers held = std::move(*it);
    hidden.erase(it);
    for (const auto& [callback, text] : held.answers) answer(callback.get(), text.c_str());
    break;
  }
}

void watch_transitions(JSCContext* context, const DocumentRef& ref) {
  Owned<JSCValue> global(jsc_context_get_global_object(context));
  for (auto [type, show] : {std::pair{"pageshow", true}, std::pair{"pagehide", false}}) {
    Owned<JSCValue> listener(jsc_value_new_function(context, nullptr, G_CALLBACK(on_transition),
                                                    new Transition{ref, show},
                                                    +[](gpointer p) { delete static_cast<Transition*>(p); },
                                                    G_TYPE_NONE, 1, JSC_TYPE_VALUE));
    Owned<JSCValue> result(jsc_value_object_invoke_method(global.get(), "addEventListener", G_TYPE_STRING, type,
                                                          JSC_TYPE_VALUE, listener.get(), G_TYPE_BOOLEAN, TRUE,
                                                          G_TYPE_NONE));
  }
  jsc_context_clear_exception(context);
}

void install(JSCContext* context, const DocumentRef& ref) {
  watch_transitions(context, ref);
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
  ShowingDocument& document = showing[webkit_web_page_get_id(page)];
  document.clear();
  const char* uri = webkit_frame_get_uri(frame);
  std::string url = uri ? uri : "";
  if (!settings->admission.admits(url)) return;
  if (++last_document == 0) ++last_document;
  document.id = last_document;
  document.context.reset(webkit_frame_get_js_context_for_script_world(frame, world));
  platform::startup_mark("web process: page scripts install begin");
  install(document.context.get(), DocumentRef{webkit_web_page_get_id(page), document.id, std::move(url)});
  platform::startup_mark("web process: page scripts installed");
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  if (g_strcmp0(webkit_user_message_get_name(message), platform::gtk::bridge::EVAL) != 0) return FALSE;
  GVariant* params = webkit_user_message_get_parameters(message);
  bool ran = false;
  auto it = showing.find(webkit_web_page_get_id(page));
  if (params && g_variant_is_of_type(params, G_VARIANT_TYPE(platform::gtk::bridge::EVAL_TYPE)) &&
      it != showing.end() && it->second.id != 0) {
    Owned<GVariant> text(g_variant_get_child_value(params, 0));
    Owned<GVariant> target(g_variant_get_child_value(params, 1));
    std::uint64_t wanted = g_variant_get_uint64(target.get());
    if ((wanted == 0 || wanted == it->second.id) && frame_shows(page, it->second.context.get())) {
      // Ours for the run: the script may make the record let go of it.
      auto context = Owned<JSCContext>::share(it->second.context.get());
      gsize length = 0;
      const char* script = g_variant_get_string(text.get(), &length);
      Owned<JSCValue> result(jsc_context_evaluate(context.get(), script, static_cast<gssize>(length)));
      jsc_context_clear_exception(context.get());
      ran = true;
    }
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
  last_document = (static_cast<std::uint64_t>(g_random_int()) << 32) | g_random_int();
  extension = ext;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
  g_signal_connect(ext, "page-created", G_CALLBACK(+[](WebKitWebProcessExtension*, WebKitWebPage* page, gpointer) {
                     g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), nullptr);
                   }),
                   nullptr);
  platform::startup_mark("web process: module initialised");
}
