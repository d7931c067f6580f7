// The navigation script run by a real JavaScript engine, with stand-ins for the page's hook and
// for location.assign: what arrives must be exactly the path, or the URL.
#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <memory>
#include <string>
#include <vector>

#include "src/shell/navigation_script.hpp"

namespace vellumora::testing {
namespace {

// Deleter that lets unique_ptr release each JSC object handle with g_object_unref when it leaves
// scope.
struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Context = std::unique_ptr<JSCContext, GObjectUnref>;
using Value = std::unique_ptr<JSCValue, GObjectUnref>;

// Deleter for the GBytes returned by jsc_value_to_string_as_bytes, released with g_bytes_unref.
struct BytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};

// Makes window the global object, so the navigation script's window.__VELLUMORA_NAVIGATE__ lands
// on globalThis. location.assign does nothing but push 'assign' and the URL onto calls.
constexpr std::string_view PAGE = R"(
  var window = globalThis;
  var calls = [];
  var location = { assign: function (url) { calls.push('assign', url); } };
)";
constexpr std::string_view RECORDING_HOOK =
    "window.__VELLUMORA_NAVIGATE__ = function (path) { calls.push('hook', path); };";
// The hook pushes 'threw' before throwing, so a test can see it was entered before the script fell
// back to location.assign.
constexpr std::string_view THROWING_HOOK =
    "window.__VELLUMORA_NAVIGATE__ = function () { calls.push('threw'); throw new Error('x'); };";
// A string in the hook's place: the script's typeof check must treat it the same as having no
// hook.
constexpr std::string_view NOT_A_FUNCTION_HOOK = "window.__VELLUMORA_NAVIGATE__ = '/films';";

class Page {
 public:
  // An empty hook leaves __VELLUMORA_NAVIGATE__ undefined. Any other hook runs after PAGE, because
  // it assigns to the window that PAGE defines.
  explicit Page(std::string_view hook) : context_(jsc_context_new()) {
    run(PAGE);
    if (!hook.empty()) run(hook);
  }

  void run(std::string_view script) {
    Value ignored(jsc_context_evaluate(context_.get(), script.data(), static_cast<gssize>(script.size())));
    // A thrown exception becomes a test failure that shows the script text. The exception is then
    // cleared so the next evaluation in this context starts clean.
    if (JSCException* exception = jsc_context_get_exception(context_.get())) {
      ADD_FAILURE() << "the script threw: " << jsc_exception_get_message(exception) << "\n" << script;
      jsc_context_clear_exception(context_.get());
    }
  }

  // Every argument the stand-ins received, in order, as UTF-8 (NUL characters kept).
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    Value length(jsc_context_evaluate(context_.get(), "calls.length", -1));
    for (gint32 i = 0, n = jsc_value_to_int32(length.get()); i < n; ++i) {
      std::string at = "calls[" + std::to_string(i) + "]";
      Value item(jsc_context_evaluate(context_.get(), at.c_str(), -1));
      // Reading the string as bytes keeps embedded NUL characters that a C string would cut off,
      // so "/nul\0here" comes back whole.
      std::unique_ptr<GBytes, BytesUnref> bytes(jsc_value_to_string_as_bytes(item.get()));
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
      out.emplace_back(data, size);
    }
    return out;
  }

 private:
  Context context_;
};

using namespace std::string_literals;

// Paths meant to break naive quoting: quotes, backslashes, control characters and line/paragraph
// separators. Also NUL, including NUL before a digit, plus combining marks, emoji outside the BMP,
// closing-tag and template text, text that looks like escapes, an empty path and one without a
// leading slash.
const std::vector<std::string> HARD_PATHS = {
    "/films/12",
    "/say \"cut\"",
    R"(/back\slash\\n)",
    "/it's",
    "/line\nfeed\r\ttab",
    "/nul\0here"s,
    "/nul\0" "1 before a digit"s,
    "/separator\u2028\u2029",
    "/caf" "e\u0301",
    "/no\u00a0break",
    "/\U0001F3AC\u2764\ufe0f",
    "/\u200fright-to-left",
    "/</script><!--${x}`",
    R"(/\u{41}\x41)",
    "",
    "films",
};

// Each path gets a fresh Page so earlier calls don't pile up. The hook must receive the path's
// exact bytes, and location.assign must not run.
TEST(NavigationScriptInJavaScript, TheHookReceivesExactlyThePath) {
  for (const auto& path : HARD_PATHS) {
    SCOPED_TRACE(path);
    Page page(RECORDING_HOOK);
    page.run(navigation_script(path, in_app_url(path)));
    EXPECT_EQ(page.calls(), (std::vector<std::string>{"hook", path}));
  }
}

TEST(NavigationScriptInJavaScript, WithoutAHookTheUrlIsLoaded) {
  // Having no hook at all and having a non-function hook must each lead to exactly one
  // location.assign with in_app_url(path).
  for (std::string_view hook : {std::string_view{}, NOT_A_FUNCTION_HOOK}) {
    for (const auto& path : HARD_PATHS) {
      SCOPED_TRACE(path);
      Page page(hook);
      page.run(navigation_script(path, in_app_url(path)));
      EXPECT_EQ(page.calls(), (std::vector<std::string>{"assign", in_app_url(path)}));
    }
  }
}

// The script's catch turns the thrown error into location.assign with the URL, so 'threw' must
// come before 'assign'.
TEST(NavigationScriptInJavaScript, AThrowingHookFallsBackToTheUrl) {
  for (const auto& path : HARD_PATHS) {
    SCOPED_TRACE(path);
    Page page(THROWING_HOOK);
    page.run(navigation_script(path, in_app_url(path)));
    EXPECT_EQ(page.calls(), (std::vector<std::string>{"threw", "assign", in_app_url(path)}));
  }
}

}  // namespace
}  // namespace vellumora::testing
