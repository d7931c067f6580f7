#pragma once
// What the web-process side of the command bridge and the backend say to each other, as WebKit
// user messages.
namespace platform::gtk::bridge {

// Web process → UI process, one per page command: (key, document URL, command, payload, headers,
// document id), the payload a JSON text ("s") or raw bytes ("ay") or, when large, a sealed memory
// file of the message's fd list that holds either ("(bh)": bytes or not, the fd's index), the
// headers the JSON text of the named arguments beside a byte payload ("s", "" for none) or, when
// large, a memory file that holds it ("h"). The reply carries the answer text ("s").
inline constexpr char INVOKE[] = "vellumora-invoke";
inline constexpr char INVOKE_TYPE[] = "(sssvvt)";
inline constexpr char FILE_PAYLOAD_TYPE[] = "(bh)";
// Payloads and headers this large go as a memory file: the UI process then reads them off its
// main thread.
inline constexpr unsigned long FILE_PAYLOAD_BYTES = 64 * 1024;

// UI process → web process: run a script if the top-frame document is admitted and is the one
// named ("(st)": the script, a document id or 0 for whichever shows). The reply says whether it
// ran ("b").
inline constexpr char EVAL[] = "vellumora-eval";
inline constexpr char EVAL_TYPE[] = "(st)";

// Web process → UI process, no reply: an admitted document showed again from the back/forward
// cache, went into it, or went for good ("(ty)": its id, one of the DOCUMENT_* states).
inline constexpr char DOCUMENT[] = "vellumora-document";
inline constexpr char DOCUMENT_TYPE[] = "(ty)";
inline constexpr unsigned char DOCUMENT_SHOWN = 0;
inline constexpr unsigned char DOCUMENT_HIDDEN = 1;
inline constexpr unsigned char DOCUMENT_GONE = 2;

// The initialisation data of the web-process module: a{sv} with these members.
inline constexpr char INIT_SCRIPTS[] = "scripts";    // as: the page scripts, in order
inline constexpr char INIT_KEY[] = "key";            // s: this launch's invoke key
inline constexpr char INIT_PATTERNS[] = "patterns";  // as: the admitted remote URL Patterns

// The global through which the core page script picks up the bridge; it removes it at once,
// before any page script runs.
inline constexpr char BRIDGE_GLOBAL[] = "__VELLUMORA_BRIDGE__";

// The file name of the web-process module.
inline constexpr char MODULE_FILE[] = "libvellumora-web-process.so";

}  // namespace platform::gtk::bridge
