// The access check applied to the program's own table: which pages, in which windows, may call
// which commands.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/permissions/capability.hpp"
#include "config/permissions/capability_resolver.hpp"
#include "config/permissions/permission_catalogs.hpp"
#include "platform/acl/access_check.hpp"
#include "platform/url/url.hpp"

namespace vellumora::config {
namespace {

using platform::Json;
using platform::acl::Admitted;
using platform::acl::CallContext;
using platform::acl::CommandScope;
using platform::acl::PermissionTable;
using ::testing::HasSubstr;

// The program's policy resolved for a studio at an https origin, whatever origin this build
// points at (the test build points at a stand-in on loopback).
const std::string ORIGIN = "https://vellumora.example";
constexpr std::string_view HTTPS = "https://";

// Copies each scope the admitted call points at into a vector, in the order scopes() yields them,
// so a test can compare them by value against a vector of expected CommandScope values.
std::vector<CommandScope> scope_values(const Admitted& admitted) {
  std::vector<CommandScope> values;
  for (const CommandScope* scope : admitted.scopes()) values.push_back(*scope);
  return values;
}

// The studio's host, taken from the origin so that the cases follow the build setting.
std::string studio_host() { return ORIGIN.substr(HTTPS.size()); }

// The table is resolved once for the whole suite and shared by every test, which only reads it;
// each helper builds a CallContext and runs check_access against that one table.
class AccessPolicyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(ORIGIN.starts_with(HTTPS)) << ORIGIN;
    auto built = resolve_capability(build_permission_catalogs(), default_capability(), ORIGIN + "/*");
    ASSERT_TRUE(built) << built.error().message;
    table_ = new PermissionTable(std::move(*built));
  }
  // Deleting a null pointer does nothing, so a setup that stopped early needs no separate case
  // here.
  static void TearDownTestSuite() { delete table_; }

  // A remote call passes local=false and the parsed page URL; the window defaults to "main" and
  // the web view is always "main". The EXPECT fails the test for an unparsable URL even where the
  // caller expects a refusal, so a page in the refused list cannot pass merely by failing to
  // parse.
  static platform::Result<Admitted> remote_call(std::string_view key, const std::string& url,
                                                std::string_view window = "main") {
    auto parsed = platform::url::parse(url);
    EXPECT_TRUE(parsed) << url;
    if (!parsed) return platform::fail("unparsable test URL");
    // The context points at the local parsed URL, which lives until this return.
    return platform::acl::check_access(*table_, CallContext{key, false, &*parsed, window, "main"});
  }
  // A local call carries no URL; both the window and the web view label can be chosen, and each
  // defaults to "main".
  static platform::Result<Admitted> local_call(std::string_view key,
                                               std::string_view window = "main",
                                               std::string_view webview = "main") {
    return platform::acl::check_access(*table_, CallContext{key, true, nullptr, window, webview});
  }

  static inline PermissionTable* table_ = nullptr;
};

// Every spelling of a studio page must be admitted for every key in the table: a bare origin, a
// root path, a query and fragment, an upper-case host, the explicit default port 443 and a
// userinfo part. At least one grant must match each call, because keys reached twice carry more
// than one.
TEST_F(AccessPolicyTest, StudioPagesInWindowMainMayCallEveryKey) {
  const std::string host = studio_host();
  const std::vector<std::string> pages = {
      ORIGIN + "/films",
      ORIGIN + "/settings",
      ORIGIN + "/",
      ORIGIN,
      ORIGIN + "/films/42?tab=cast#top",
      "https://" + [&] {
        // Upper-cases every byte of the host, so the test shows that host matching after parsing
        // ignores case. Each char goes through unsigned char first, because std::toupper is
        // undefined for negative values.
        std::string upper = host;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
      }() + "/films",
      ORIGIN + ":443/films",
      // Userinfo does not change the host; the pattern leaves it unconstrained.
      "https://someone@" + host + "/films",
  };
  for (const std::string& page : pages) {
    for (const auto& [key, grants] : table_->allowed) {
      auto admitted = remote_call(key, page);
      ASSERT_TRUE(admitted) << page << " " << key << ": " << admitted.error().message;
      EXPECT_GE(admitted->grant_count(), 1u);
    }
  }
}

// Each page differs from the studio in the one respect named beside it, including the cases where
// ORIGIN appears only as userinfo, path, query, fragment or inside a blob URL. Every key in the
// table exists, so the " not allowed on window" text shows that the origin check refused the call,
// not a "not found" lookup.
TEST_F(AccessPolicyTest, OtherPagesMayCallNothing) {
  const std::string host = studio_host();
  const std::vector<std::string> pages = {
      "http://" + host + "/films",                    // scheme
      "wss://" + host + "/films",
      "https://other.example/films",                  // host
      "https://www." + host + "/films",               // subdomain
      ORIGIN + ".evil/films",                        // suffix
      "https://evil" + host + "/films",               // prefix
      ORIGIN + "./films",                            // trailing dot
      ORIGIN + ":8443/films",                        // port: the pattern fixes the default one
      "https://" + host + "@evil.example/films",      // origin as userinfo
      "https://evil.example/" + ORIGIN + "/films",   // origin in the path
      "https://evil.example/?next=" + ORIGIN + "/",  // ... in the query
      "https://evil.example/#" + ORIGIN + "/",       // ... in the fragment
      "https://xn--vellumor-6ve.example/films",       // a look-alike in punycode
      "data:text/html,<p>hi</p>",                     // opaque origins
      "about:blank",
      "blob:" + ORIGIN + "/0b6e2c9e-1111-4e0a-9f3c-5a5a5a5a5a5a",
      "file:///films",
  };
  for (const std::string& page : pages) {
    for (const auto& [key, grants] : table_->allowed) {
      auto refused = remote_call(key, page);
      ASSERT_FALSE(refused) << page << " " << key;
      EXPECT_THAT(refused.error().message, HasSubstr(" not allowed on window \"main\""));
    }
  }
}

// Window labels match exactly and with case: "Main" and "main-2" fail, and a local call from
// "settings" fails even though its web view is "main". A studio page in window "other" is refused
// as well.
TEST_F(AccessPolicyTest, OnlyWindowMainIsEverAdmitted) {
  for (const auto& [key, grants] : table_->allowed) {
    EXPECT_TRUE(local_call(key)) << key;
    // The web view's own label never admits a call: no grant has web-view patterns.
    EXPECT_FALSE(local_call(key, "settings", "main")) << key;
    EXPECT_FALSE(local_call(key, "Main")) << key;
    EXPECT_FALSE(local_call(key, "main-2", "main")) << key;
    EXPECT_FALSE(remote_call(key, ORIGIN + "/films", "other")) << key;
  }
  // The refusal message names the command, the window, the web view that remote_call fixes to
  // "main", and the full URL.
  auto refused = remote_call("plugin:window|set_title", ORIGIN + "/films", "other");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "command plugin:window|set_title not allowed on window \"other\", webview \"main\", "
            "URL \"" + ORIGIN + "/films\"");
}

// Local and remote calls from window main must agree on each key. A refused key gets the "not
// found" message rather than "not allowed", so it has no entry in the table at all. A program
// command is admitted only under its bare name, and "window|set_title" without "plugin:" gets the
// capitalised lead.
TEST_F(AccessPolicyTest, AdmitsExactlyTheCommandsOfThePolicy) {
  struct Case {
    std::string key;
    bool admitted;
  };
  const std::vector<Case> cases = {
      {"plugin:dialog|message", true},  {"plugin:dialog|confirm", false},
      {"plugin:dialog|ask", false},     {"plugin:shell|open", true},
      {"plugin:shell|execute", false},  {"plugin:shell|spawn", false},
      {"plugin:window|set_title", true}, {"plugin:window|close", false},
      {"plugin:window|set_size", false}, {"plugin:app|vellumora_version", true},
      {"plugin:fs|scope-app-index", true}, {"plugin:fs|scope-app-recursive", true},
      {"plugin:fs|remove", false},      {"claude_generate", true},
      {"plugin:__app-acl__|claude_generate", false}, {"window|set_title", false},
  };
  for (const Case& c : cases) {
    for (bool local : {true, false}) {
      // The remote page is ORIGIN + "/films", which the page test above admits for every key.
      auto result = local ? local_call(c.key) : remote_call(c.key, ORIGIN + "/films");
      ASSERT_EQ(result.has_value(), c.admitted) << c.key << (local ? " local" : " remote");
      if (!c.admitted) {
        // A name that is no plugin's is refused in the words of the program's dispatcher.
        std::string lead = c.key.starts_with("plugin:") ? "command " : "Command ";
        EXPECT_EQ(result.error().message, lead + c.key + " not found");
      }
    }
  }
}

// These keys hold four grants, two local and two remote, so a local call matches two of them and a
// remote call matches the other two. A window other than main still matches none.
TEST_F(AccessPolicyTest, KeysWithTwoPairsAdmitTheSameCalls) {
  for (const std::string key : {"plugin:dialog|message", "plugin:event|listen"}) {
    auto local = local_call(key);
    ASSERT_TRUE(local);
    EXPECT_EQ(local->grant_count(), 2u);
    auto remote = remote_call(key, ORIGIN + "/");
    ASSERT_TRUE(remote);
    EXPECT_EQ(remote->grant_count(), 2u);
    EXPECT_FALSE(local_call(key, "other"));
  }
}

// The fs write commands carry command scope 1 or 2, and the read commands carry none. Then
// scopes() lists the command scope followed by the fs plugin scope, which is empty, and only the
// plugin scope when the grant has no command scope.
TEST_F(AccessPolicyTest, FileCommandsReceiveTheirScopes) {
  // Both command scopes hold these three folder patterns in this order and no deny entries.
  const CommandScope folders{{Json{{"path", "$DOWNLOAD/**"}}, Json{{"path", "$DESKTOP/**"}},
                              Json{{"path", "$DOCUMENT/**"}}},
                             {}};
  // Matches the fs plugin scope in the table, whose allow and deny lists are both empty.
  const CommandScope empty{};
  struct Case {
    std::string command;
    std::optional<std::uint64_t> scope_id;
  };
  const std::vector<Case> cases = {
      {"write_file", 1}, {"open", 1},           {"write", 1},      {"write_text_file", 2},
      {"read_file", {}}, {"read_dir", {}},      {"mkdir", {}},     {"exists", {}},
  };
  for (const Case& c : cases) {
    for (bool local : {true, false}) {
      const std::string key = "plugin:fs|" + c.command;
      auto admitted = local ? local_call(key) : remote_call(key, ORIGIN + "/films");
      ASSERT_TRUE(admitted) << key;
      // None of these keys is reached twice, so exactly one grant matches and grant(0) is the one
      // whose scope id is checked.
      ASSERT_EQ(admitted->grant_count(), 1u) << key;
      EXPECT_EQ(admitted->grant(0).scope_id, c.scope_id) << key;
      const std::vector<CommandScope> expected =
          c.scope_id ? std::vector<CommandScope>{folders, empty} : std::vector<CommandScope>{empty};
      EXPECT_EQ(scope_values(*admitted), expected) << key;
    }
  }
  // A program command has no plugin and therefore no plugin scope.
  auto own = local_call("claude_generate");
  ASSERT_TRUE(own);
  // An admitted call with no plugin gets an empty scope list, not a list holding one empty scope.
  EXPECT_TRUE(own->scopes().empty());
}

}  // namespace
}  // namespace vellumora::config
