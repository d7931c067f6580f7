// Downloads: the shell decides each one rather than the engine's default policy, which saves
// whatever any page or frame asks for under the name it asks for. A download goes ahead only
// when a studio document asked for it, and lands under a name that nothing holds yet.
#include <libsoup/soup.h>

#include "platform/acl/page_admission.hpp"
#include "platform/downloads/download_file.hpp"
#include "platform/downloads/download_name.hpp"
#include "platform/downloads/download_policy.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/paths/base_directory.hpp"

namespace platform::gtk {
namespace {

constexpr const char* ADMISSION = "vellumora-download-admission";
constexpr const char* REFUSED = "vellumora-download-refused";
constexpr const char* WATCHED = "vellumora-downloads-watched";

std::string referrer_of(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* value = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return value ? value : "";
}

const acl::PageAdmission* admission_of(WebKitWebView* view) {
  return view ? static_cast<const acl::PageAdmission*>(g_object_get_data(G_OBJECT(view), ADMISSION)) : nullptr;
}

// The program keeps no log: a refusal reaches only whoever hooked it (the end-to-end host).
void report(void* backend, const char* what, std::string_view detail) {
  auto& hook = static_cast<GtkBackend*>(backend)->download_refused_hook;
  if (hook) hook(what, detail);
}

// The response would be saved rather than shown.
bool saved_not_shown(WebKitResponsePolicyDecision* decision) {
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  SoupMessageHeaders* headers = response ? webkit_uri_response_get_http_headers(response) : nullptr;
  char* disposition = nullptr;
  bool attachment = headers && soup_message_headers_get_content_disposition(headers, &disposition, nullptr) &&
                    g_ascii_strcasecmp(disposition, "attachment") == 0;
  g_free(disposition);
  return attachment || !webkit_response_policy_decision_is_mime_type_supported(decision);
}

// A frame inside the page that navigates to something it would save: unless the frame holds a
// studio page that a studio page sent there, it does not load at all.
gboolean decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer backend) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
  if (webkit_response_policy_decision_is_main_frame_main_resource(response) || !saved_not_shown(response)) return FALSE;
  const auto* studio = admission_of(view);
  const char* uri = webkit_uri_request_get_uri(request);
  std::string referrer = referrer_of(request);
  if (studio && downloads::download_admitted(*studio, {uri ? uri : "", referrer, true})) return FALSE;
  report(backend, "a download a frame started was refused", uri ? uri : "");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean decide_destination(WebKitDownload* download, const char* suggested, gpointer backend) {
  if (g_object_get_data(G_OBJECT(download), REFUSED)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  auto folder = paths::base_directory(paths::BaseDirectory::download, "");
  auto path = folder ? downloads::claim_download_file(*folder, downloads::safe_download_name(suggested ? suggested : ""))
                     : Result<std::string>(std::unexpected(folder.error()));
  if (!path) {
    report(backend, "a download was not saved", path.error().message);
    webkit_download_cancel(download);
    return TRUE;
  }
  // The file is the empty one just claimed for it; the engine writes over that alone.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, path->c_str());
  return TRUE;
}

void download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer backend) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  const auto* studio = admission_of(webkit_download_get_web_view(download));
  std::string referrer = referrer_of(request);
  g_signal_connect(download, "decide-destination", G_CALLBACK(decide_destination), backend);
  if (studio && downloads::download_admitted(*studio, {uri ? uri : "", referrer, false})) return;
  report(backend, "a download no studio page asked for was refused", uri ? uri : "");
  g_object_set_data(G_OBJECT(download), REFUSED, GINT_TO_POINTER(1));
  webkit_download_cancel(download);
}

}  // namespace

void decide_downloads(GtkBackend& backend, WebKitWebView* view, const WebviewContent& content) {
  auto admission = acl::compile_page_admission(content.admitted_patterns);
  if (admission)
    g_object_set_data_full(G_OBJECT(view), ADMISSION, new acl::PageAdmission(std::move(*admission)),
                           +[](gpointer data) { delete static_cast<acl::PageAdmission*>(data); });
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), &backend);
  WebKitNetworkSession* session = webkit_web_view_get_network_session(view);
  if (g_object_get_data(G_OBJECT(session), WATCHED)) return;
  g_object_set_data(G_OBJECT(session), WATCHED, GINT_TO_POINTER(1));
  g_signal_connect(session, "download-started", G_CALLBACK(download_started), &backend);
}

}  // namespace platform::gtk
