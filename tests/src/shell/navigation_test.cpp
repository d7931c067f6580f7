// Window "main", the navigation script and the quoting of its two texts.
#include <string>
#include <vector>

#include "config/build_settings.hpp"
#include "src/shell/navigation.hpp"
#include "platform/ipc/value_description.hpp"
#include "tests/src/shell/shell_fixture.hpp"

namespace vellumora::testing {
namespace {

using platform::quote_script_text;
using platform::quote_text;

// The origin that in_app_url puts in front of every path, used to build the expected URLs.
const std::string ORIGIN(config::PRODUCTION_ORIGIN);

struct QuoteRow {
  std::string text;
  std::string quoted;
};

TEST(QuoteText, EscapesWhatIsNotPrintableOrExtendsAGrapheme) {
  using namespace std::string_literals;
  const std::vector<QuoteRow> rows = {
      {"", R"("")"},
      {"/films/12?tab=1#cut", R"("/films/12?tab=1#cut")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"it's", R"("it's")"},
      {"a b", R"("a b")"},
      {"\t\r\n", R"("\t\r\n")"},
      {"a\0b"s, R"("a\0b")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"\u0085", R"("\u{85}")"},                      // Cc beyond ASCII
      {"\u00a0", R"("\u{a0}")"},                      // Zs
      {"\u3000", R"("\u{3000}")"},                    // Zs
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},      // Zl, Zp
      {"\u200f\u200d\ufeff", R"("\u{200f}\u{200d}\u{feff}")"},  // Cf
      {"\ue000", R"("\u{e000}")"},                    // Co
      {"\u0378", R"("\u{378}")"},                     // Cn
      {"\U000e0001", R"("\u{e0001}")"},               // Cf beyond the BMP
      {"e\u0301", R"("e\u{301}")"},                   // Grapheme_Extend (Mn)
      {"\u2764\ufe0f", "\"\u2764\\u{fe0f}\""},        // a variation selector extends too
      {"\U0001F3AC caf\u00e9 \u05d0", "\"\U0001F3AC caf\u00e9 \u05d0\""},
      {"\xff", "\"\ufffd\""},                         // invalid UTF-8
      {"\xed\xa0\x80", "\"\ufffd\ufffd\ufffd\""},     // an encoded surrogate is invalid too
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(quote_text(row.text), row.quoted);
    EXPECT_EQ(quote_script_text(row.text), row.quoted);
  }
}

TEST(QuoteText, ANulBeforeADigitStaysANulInScripts) {
  using namespace std::string_literals;
  EXPECT_EQ(quote_text("\0" "7"s), R"("\07")");
  EXPECT_EQ(quote_script_text("\0" "7"s), R"("\u{0}7")");
  EXPECT_EQ(quote_script_text("\0" "x\0"s), R"("\0x\0")");
}

// The hook is called with the quoted path only if it is a function. Otherwise, and inside the
// catch, location.assign gets the quoted URL, so /a"b appears as "/a\"b" in both places.
TEST(NavigationScript, IsTheFixedTextAroundTheQuotedPathAndUrl) {
  EXPECT_EQ(navigation_script("/a\"b", "https://s.example/a\"b"),
            "(function(){ try { if (typeof window.__VELLUMORA_NAVIGATE__ === 'function') { "
            "window.__VELLUMORA_NAVIGATE__(\"/a\\\"b\"); } else { location.assign("
            "\"https://s.example/a\\\"b\"); } } catch (e) { location.assign("
            "\"https://s.example/a\\\"b\"); } })();");
}

// A slash is added only when the path lacks one: "films" gives ORIGIN/films and "" gives ORIGIN/.
// "//evil.example" keeps both slashes after the origin, while spaces and bad percent escapes pass
// through unchanged.
TEST(InAppUrl, PutsThePathBehindTheOrigin) {
  EXPECT_EQ(in_app_url("/films"), ORIGIN + "/films");
  EXPECT_EQ(in_app_url("films"), ORIGIN + "/films");
  EXPECT_EQ(in_app_url(""), ORIGIN + "/");
  EXPECT_EQ(in_app_url("/films?tab=1#top"), ORIGIN + "/films?tab=1#top");
  EXPECT_EQ(in_app_url("//evil.example"), ORIGIN + "//evil.example");
  EXPECT_EQ(in_app_url("a b/%zz"), ORIGIN + "/a b/%zz");
}

// The hook receives "films" as given while the URL gets the slash. The recorded effects show the
// script is evaluated before focus is requested.
TEST_F(ShellTest, NavigateHandsOverTheScriptThenAsksForFocus) {
  navigate_in_app(app(), "films");
  ASSERT_EQ(scripts().size(), 1u);
  EXPECT_EQ(scripts()[0], navigation_script("films", ORIGIN + "/films"));
  EXPECT_EQ(main_record().focus_requests, 1);
  EXPECT_EQ(rec().effects, (std::vector<std::string>{"eval main", "focus main"}));
}

// A page the policy does not admit never gets the path: the window loads the studio's page.
TEST_F(ShellTest, NavigateLoadsTheStudioWhenTheShownDocumentIsNotAdmitted) {
  // An unadmitted page gets no script and one withheld entry; focus is still requested. The studio
  // URL appears in loaded only after backend().drain(), so loading is checked after draining.
  main_view().url = "https://elsewhere.example/films";
  navigate_in_app(app(), "/reset-password?token=s3cret");
  EXPECT_TRUE(scripts().empty());
  EXPECT_EQ(main_view().withheld.size(), 1u);
  EXPECT_EQ(main_record().focus_requests, 1);
  backend().drain();
  EXPECT_EQ(main_view().loaded, std::vector<std::string>{ORIGIN + "/reset-password?token=s3cret"});

  // A page on the app scheme counts as admitted: it gets the script, and loaded keeps only the
  // earlier entry.
  main_view().url = "vellumora-app://localhost/index.html";
  navigate_in_app(app(), "/films");
  backend().drain();
  EXPECT_EQ(scripts().size(), 1u);
  EXPECT_EQ(main_view().loaded.size(), 1u);  // the admitted page got the script, nothing was loaded
}

// Each failure is dropped on its own. A refused script still leaves focus requested, and a refused
// focus still leaves one script recorded.
TEST_F(ShellTest, NavigateDropsEitherFailure) {
  main_view().fail_eval = true;
  navigate_in_app(app(), "/films");
  EXPECT_EQ(main_record().focus_requests, 1);

  main_view().fail_eval = false;
  main_record().fail_focus = true;
  navigate_in_app(app(), "/films");
  EXPECT_EQ(scripts().size(), 1u);
}

// A second webview in window main makes main_window return nothing. Navigation then neither
// evaluates a script nor asks for focus.
TEST_F(ShellTest, MainWindowIsTheWindowWithItsOneWebview) {
  auto main = main_window(app());
  ASSERT_TRUE(main);
  EXPECT_EQ(main->window.label(), "main");
  EXPECT_EQ(main->webview.label(), "main");

  backend().add_webview("main", "inspector");
  EXPECT_FALSE(main_window(app()));
  navigate_in_app(app(), "/films");
  EXPECT_TRUE(scripts().empty());
  EXPECT_EQ(main_record().focus_requests, 0);
}

// main_window needs the webview labelled main to sit in the window labelled main.
TEST_F(ShellTest, MainWindowIsNoneWhenTheWebviewMainLivesElsewhere) {
  backend().close_window("main");
  backend().add_webview("other", "main");
  EXPECT_FALSE(main_window(app()));
}

// Without window main, navigation creates no window or webview records at all.
TEST_F(ShellTest, NavigateWithoutWindowMainDoesNothing) {
  backend().close_window("main");
  navigate_in_app(app(), "/films");
  EXPECT_TRUE(rec().webviews.empty());
  EXPECT_TRUE(rec().windows.empty());
}

}  // namespace
}  // namespace vellumora::testing
