// The webview facility: the web views there are, their bounds, and the developer tools.
#include "tests/platform/plugins/commands/page.hpp"

namespace plugin_test {
namespace {

using Webviews = Page;

// add_webview puts "preview" in window main. The list names every web view with its window, main
// first.
TEST_F(Webviews, ListsEveryWebViewWithItsWindow) {
  app.backend->add_webview("main", "preview");
  Answer a = invoke("plugin:webview|get_all_webviews");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, R"([{"label":"main","windowLabel":"main"},{"label":"preview","windowLabel":"main"}])");
}

TEST_F(Webviews, BoundsOfTheCallerOrOfTheNamedWebView) {
  // Without a label the caller's web view, main, is measured. The JSON keys come out
  // alphabetically, so height comes before width.
  EXPECT_EQ(invoke("plugin:webview|webview_position").text, R"({"x":0,"y":0})");
  EXPECT_EQ(invoke("plugin:webview|webview_size").text, R"({"height":832,"width":1280})");
  EXPECT_EQ(invoke("plugin:webview|webview_size", {{"label", "main"}}).text, R"({"height":832,"width":1280})");
  Answer missing = invoke("plugin:webview|webview_size", {{"label", "nope"}});
  EXPECT_FALSE(missing.ok);
  // An unknown label fails with a text that has no command prefix.
  EXPECT_EQ(error_of(missing), "webview \"nope\" not found");
}

// Toggles are counted per web view, so two calls leave main at 2. An unknown label is refused.
TEST_F(Webviews, ToggleDevtools) {
  EXPECT_TRUE(invoke("plugin:webview|internal_toggle_devtools").ok);
  EXPECT_TRUE(invoke("plugin:webview|internal_toggle_devtools").ok);
  EXPECT_EQ(rec().devtools_toggles.at("main"), 2);
  EXPECT_FALSE(invoke("plugin:webview|internal_toggle_devtools", {{"label", "nope"}}).ok);
}

}  // namespace
}  // namespace plugin_test
