// shell open: which addresses reach the system opener, and in which spelling.
#include "tests/platform/plugins/commands/page.hpp"

namespace plugin_test {
namespace {

using Shell = Page;

// Each accepted address reaches the opener once, in its parsed spelling. The cases show each
// rewrite: the scheme and host are lowercased, an empty path gains "/", a space becomes %20,
// surrounding blanks, C0 controls and tabs are dropped, a newline inside is removed, http's
// default port 80 is dropped, and a non-ASCII host turns into its xn-- form.
TEST_F(Shell, OpensWebMailAndTelephoneAddressesInTheirParsedForm) {
  struct Case {
    const char* given;
    const char* opened;
  } cases[] = {
      {"https://example.com", "https://example.com/"},
      {"HTTP://EXAMPLE.com/a b?q=1#top", "http://example.com/a%20b?q=1#top"},
      {"  https://example.com/x", "https://example.com/x"},         // blanks around are no part of it
      {"\x01\x1fhttps://example.com/\t", "https://example.com/"},  // nor C0 controls, nor tabs
      {"https://exa\nmple.com/", "https://example.com/"},
      {"http://[::1]:80/", "http://[::1]/"},
      {"mailto:someone@example.com?subject=Hi", "mailto:someone@example.com?subject=Hi"},
      {"tel:+49-30-1234", "tel:+49-30-1234"},
      {"https://bücher.example/", "https://xn--bcher-kva.example/"},
  };
  for (const auto& c : cases) {
    // Clearing per case makes the equality below check only this case's opening.
    rec().opened_uris.clear();
    Answer a = invoke("plugin:shell|open", {{"path", c.given}});
    EXPECT_TRUE(a.ok) << c.given << ": " << a.text;
    // count 1 means the page got exactly one answer, not none and not a duplicate.
    EXPECT_EQ(a.count, 1) << c.given;
    EXPECT_EQ(rec().opened_uris, std::vector<std::string>{c.opened}) << c.given;
  }
}

TEST_F(Shell, RefusesEverythingElseWithoutOpeningAnything) {
  struct Case {
    const char* given;
    const char* reason;  // part of the failure text
  } cases[] = {
      {"FILE:///etc/passwd", "scheme \"file\""},
      {"file:///home/user/.ssh/id_rsa", "scheme \"file\""},
      {"javascript:alert(1)", "scheme \"javascript\""},
      {"vellumora://room/1", "scheme \"vellumora\""},
      {"vellumora-app://localhost/index.html", "scheme \"vellumora-app\""},
      {"smb://server/share", "scheme \"smb\""},
      {"data:text/html,<script>", "scheme \"data\""},
      {"ftp://example.com/", "scheme \"ftp\""},
      {"https+evil://example.com/", "scheme \"https+evil\""},
      {"not a url", "not a URL"},
      {"/etc/passwd", "not a URL"},
      {"example.com", "not a URL"},
      {"", "not a URL"},
      {"https://exa mple.com/", "not a URL"},
      {"http://", "not a URL"},
  };
  for (const auto& c : cases) {
    Answer a = invoke("plugin:shell|open", {{"path", c.given}});
    EXPECT_FALSE(a.ok) << c.given;
    // A refusal still answers exactly once.
    EXPECT_EQ(a.count, 1) << c.given;
    // Every failure text names the command as well as the reason.
    EXPECT_NE(error_of(a).find("plugin:shell|open"), std::string::npos) << error_of(a);
    EXPECT_NE(error_of(a).find(c.reason), std::string::npos) << c.given << ": " << error_of(a);
  }
  // opened_uris is never cleared in this test, so its being empty shows that no case opened
  // anything.
  EXPECT_TRUE(rec().opened_uris.empty());
}

// A null path counts as missing. A "with" key naming a program is refused even next to a valid
// address, and a non-text "with" is a type error rather than a refused program.
TEST_F(Shell, RefusesMalformedArgumentsAndAChosenProgram) {
  struct Case {
    const char* what;
    Json args;
    const char* reason;
  } cases[] = {
      {"no path", Json::object(), "missing required key path"},
      {"null path", {{"path", nullptr}}, "missing required key path"},
      {"number", {{"path", 7}}, "expected a string"},
      {"with a program", {{"path", "https://example.com"}, {"with", "/bin/sh"}}, "chosen program"},
      {"with not text", {{"path", "https://example.com"}, {"with", 1}}, "expected a string"},
  };
  for (const auto& c : cases) {
    Answer a = invoke("plugin:shell|open", c.args);
    EXPECT_FALSE(a.ok) << c.what;
    EXPECT_NE(error_of(a).find(c.reason), std::string::npos) << c.what << ": " << error_of(a);
  }
  EXPECT_TRUE(rec().opened_uris.empty());
}

TEST_F(Shell, ASystemWithoutAHandlerIsAFailureNamingTheCommand) {
  // fail_open_uri makes the opener report no handler. The failure text joins the command, "could
  // not open the address:" and that reason.
  rec().fail_open_uri = true;
  Answer a = invoke("plugin:shell|open", {{"path", "https://example.com"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(error_of(a), "plugin:shell|open could not open the address: no handler for the address");
}

}  // namespace
}  // namespace plugin_test
