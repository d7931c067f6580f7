// dialog message, open and save: what the dialog is asked, and how the user's choice answers.
#include "tests/platform/plugins/commands/page.hpp"

namespace plugin_test {
namespace {

using platform::FileDialogMode;
using platform::MessageKind;
using Paths = std::optional<std::vector<std::string>>;

using Dialog = Page;

TEST_F(Dialog, MessageWaitsForTheUserAndAnswersOnce) {
  // The message goes to the dialog as written, markup and all, and the recorded request carries
  // the window it was raised for, main here.
  auto answer = send("plugin:dialog|message",
                     {{"message", "Saved <b>3</b> rooms"}, {"title", "Studio"}, {"kind", "warning"}, {"okLabel", "Fine"}});
  ASSERT_EQ(rec().message_dialogs.size(), 1u);
  EXPECT_EQ(answer->count, 0);  // nothing until the dialog answers
  auto& shown = rec().message_dialogs[0];
  EXPECT_EQ(shown.window, "main");
  EXPECT_EQ(shown.dialog.message, "Saved <b>3</b> rooms");
  EXPECT_EQ(shown.dialog.title, "Studio");
  EXPECT_EQ(shown.dialog.kind, MessageKind::warning);
  EXPECT_EQ(shown.dialog.ok_label, "Fine");
  // done(true) is the user's acceptance; only then does the answer arrive, once, as the JSON text
  // true.
  shown.done(true);
  platform::headless::await_answer(app, answer);
  EXPECT_EQ(answer->count, 1);
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->text, "true");
}

TEST_F(Dialog, MessageDefaultsAndDismissal) {
  auto answer = send("plugin:dialog|message", {{"message", "Hi"}});
  ASSERT_EQ(rec().message_dialogs.size(), 1u);
  const auto& shown = rec().message_dialogs[0].dialog;
  // Without kind, title or okLabel the dialog gets the info kind and no title or label.
  EXPECT_EQ(shown.kind, MessageKind::info);
  EXPECT_FALSE(shown.title);
  EXPECT_FALSE(shown.ok_label);
  rec().message_dialogs[0].done(false);
  platform::headless::await_answer(app, answer);
  EXPECT_EQ(answer->text, "false");
  auto failed = send("plugin:dialog|message", {{"message", "Hi"}});
  // The second request is at index 1 because recorded dialogs are kept between sends; a failure
  // given to done becomes an error naming the command.
  rec().message_dialogs[1].done(platform::fail("the display went away"));
  platform::headless::await_answer(app, failed);
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(error_of(*failed), "plugin:dialog|message failed: the display went away");
}

TEST_F(Dialog, MalformedArgumentsShowNoDialog) {
  // Each malformed case answers at once, exactly one time, and neither sort of dialog is ever
  // recorded, so arguments are checked before anything is shown; an unknown kind such as question
  // is refused.
  struct Case {
    const char* cmd;
    Json args;
    const char* reason;
  } cases[] = {
      {"plugin:dialog|message", Json::object(), "missing required key message"},
      {"plugin:dialog|message", {{"message", 3}}, "expected a string"},
      {"plugin:dialog|message", {{"message", "x"}, {"kind", "question"}}, "`kind`"},
      {"plugin:dialog|message", {{"message", "x"}, {"title", false}}, "`title`"},
      {"plugin:dialog|open", {{"multiple", "yes"}}, "`multiple`"},
      {"plugin:dialog|open", {{"directory", 1}}, "`directory`"},
      {"plugin:dialog|open", {{"filters", "*.png"}}, "`filters`"},
      {"plugin:dialog|open", {{"filters", {{{"name", "Images"}}}}}, "`filters`"},
      {"plugin:dialog|open", {{"filters", {{{"name", "Images"}, {"extensions", {"png", 4}}}}}}, "`filters`"},
      {"plugin:dialog|save", {{"defaultPath", 12}}, "`defaultPath`"},
  };
  for (const auto& c : cases) {
    Answer a = invoke(c.cmd, c.args);
    EXPECT_FALSE(a.ok) << c.cmd << " " << c.args.dump();
    EXPECT_EQ(a.count, 1);
    EXPECT_NE(error_of(a).find(c.reason), std::string::npos) << error_of(a);
  }
  EXPECT_TRUE(rec().message_dialogs.empty());
  EXPECT_TRUE(rec().file_dialogs.empty());
}

TEST_F(Dialog, OpenPassesItsChoicesToTheDialog) {
  // The open options reach the dialog unchanged, including each filter's name and its extensions
  // in order.
  send("plugin:dialog|open", {{"multiple", true},
                              {"directory", false},
                              {"title", "Pick footage"},
                              {"defaultPath", "/home/user/Videos"},
                              {"filters", {{{"name", "Video"}, {"extensions", {"mp4", "mov"}}}}}});
  ASSERT_EQ(rec().file_dialogs.size(), 1u);
  const auto& d = rec().file_dialogs[0].dialog;
  EXPECT_EQ(d.mode, FileDialogMode::open);
  EXPECT_TRUE(d.multiple);
  EXPECT_FALSE(d.directory);
  EXPECT_EQ(d.title, "Pick footage");
  EXPECT_EQ(d.default_path, "/home/user/Videos");
  ASSERT_EQ(d.filters.size(), 1u);
  EXPECT_EQ(d.filters[0].name, "Video");
  EXPECT_EQ(d.filters[0].extensions, (std::vector<std::string>{"mp4", "mov"}));
}

TEST_F(Dialog, FileDialogsAnswerWhatTheUserChose) {
  struct Case {
    const char* what;
    const char* cmd;
    Json args;
    Paths chosen;
    const char* answer;
  } cases[] = {
      {"one file", "plugin:dialog|open", Json::object(), Paths{{"/home/u/a.png"}}, R"("/home/u/a.png")"},
      {"several", "plugin:dialog|open", {{"multiple", true}}, Paths{{"/a", "/b"}}, R"(["/a","/b"])"},
      {"one of several", "plugin:dialog|open", {{"multiple", true}}, Paths{{"/a"}}, R"(["/a"])"},
      {"a folder", "plugin:dialog|open", {{"directory", true}}, Paths{{"/home/u"}}, R"("/home/u")"},
      {"cancelled", "plugin:dialog|open", {{"multiple", true}}, std::nullopt, "null"},
      {"nothing local", "plugin:dialog|open", Json::object(), Paths{std::vector<std::string>{}}, "null"},
      {"saved", "plugin:dialog|save", {{"defaultPath", "cut.mp4"}}, Paths{{"/home/u/cut.mp4"}}, R"("/home/u/cut.mp4")"},
      {"not saved", "plugin:dialog|save", Json::object(), std::nullopt, "null"},
  };
  for (const auto& c : cases) {
    // Cleared for each case so the new request is always at index 0.
    rec().file_dialogs.clear();
    auto answer = send(c.cmd, c.args);
    ASSERT_EQ(rec().file_dialogs.size(), 1u) << c.what;
    EXPECT_EQ(answer->count, 0) << c.what;
    rec().file_dialogs[0].done(c.chosen);
    platform::headless::await_answer(app, answer);
    EXPECT_EQ(answer->count, 1) << c.what;
    EXPECT_TRUE(answer->ok) << c.what;
    EXPECT_EQ(answer->text, c.answer) << c.what;
  }
}

TEST_F(Dialog, SaveIgnoresOpenOnlyChoicesAndConfirmIsRefusedByTheTable) {
  // multiple and directory apply to open only, so the save dialog gets neither.
  send("plugin:dialog|save", {{"multiple", true}, {"directory", true}});
  ASSERT_EQ(rec().file_dialogs.size(), 1u);
  EXPECT_EQ(rec().file_dialogs[0].dialog.mode, FileDialogMode::save);
  EXPECT_FALSE(rec().file_dialogs[0].dialog.multiple);
  EXPECT_FALSE(rec().file_dialogs[0].dialog.directory);
  // confirm is refused outright, its error names the command, and no message dialog is shown.
  Answer confirm = invoke("plugin:dialog|confirm", {{"message", "Delete?"}});
  EXPECT_FALSE(confirm.ok);
  EXPECT_NE(error_of(confirm).find("plugin:dialog|confirm"), std::string::npos);
  EXPECT_EQ(rec().message_dialogs.size(), 0u);
}

}  // namespace
}  // namespace plugin_test
