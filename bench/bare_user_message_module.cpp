// The web-process half of the user-message baseline: a page function that sends its text to the
// view as a user message and hands the reply's text to its callback. Nothing else.
#include <webkit/webkit-web-process-extension.h>

namespace {

// Set once at initialisation; post looks pages up through it by id.
WebKitWebProcessExtension* extension = nullptr;

// What a reply needs to reach the page: its page id and a reference on the page's callback, held
// until on_reply.
struct Pending {
  guint64 page;
  JSCValue* callback;
};

// Completes one send: a failed send, or a reply whose parameters are not a string, hands
// "[false,null]" to the callback; then releases the reply, the callback reference and the Pending.
void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  GVariant* params = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  const char* text = params && g_variant_is_of_type(params, G_VARIANT_TYPE_STRING) ? g_variant_get_string(params, nullptr)
                                                                                     : "[false,null]";
  JSCValue* done = jsc_value_function_call(pending->callback, G_TYPE_STRING, text, G_TYPE_NONE);
  if (done) g_object_unref(done);
  if (reply) g_object_unref(reply);
  g_object_unref(pending->callback);
  delete pending;
}

// Bound as __post, with the page id carried in the function's user data; it sends nothing when the
// page is gone or the callback is not a function.
void post(JSCValue* text, JSCValue* callback, gpointer data) {
  guint64 id = GPOINTER_TO_SIZE(data);
  WebKitWebPage* page = webkit_web_process_extension_get_page(extension, id);
  if (!page || !jsc_value_is_function(callback)) return;
  char* body = jsc_value_to_string(text);
  WebKitUserMessage* message = webkit_user_message_new("bench", g_variant_new_string(body));
  g_free(body);
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply,
                                       new Pending{id, JSC_VALUE(g_object_ref(callback))});
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  // Only the main frame gets __post.
  if (!webkit_frame_is_main_frame(frame)) return;
  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  // Two JSCValue parameters and no return value; the page id rides as the data pointer.
  JSCValue* fn = jsc_value_new_function(context, "post", G_CALLBACK(post), GSIZE_TO_POINTER(webkit_web_page_get_id(page)),
                                        nullptr, G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
  jsc_context_set_value(context, "__post", fn);
  g_object_unref(fn);
  g_object_unref(context);
}

}  // namespace

// Called by WebKit when it loads the module in the web process; the hook then gives each newly
// cleared main-frame window object a __post function.
extern "C" G_MODULE_EXPORT void webkit_web_process_extension_initialize(WebKitWebProcessExtension* ext) {
  extension = ext;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
