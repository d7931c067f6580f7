// Every command the table admits for these plugins and facilities answers exactly once; those
// this system does not carry out answer a failure that names them.
#include <set>

#include "tests/platform/plugins/commands/page.hpp"
#include "platform/app/state.hpp"

namespace plugin_test {
namespace {

// The updater answers from the network; its own tests cover it.
const std::set<std::string> PLUGINS = {"deep-link", "dialog", "image", "menu",    "notification", "process",
                                       "resources", "shell",  "tray",  "webview", "window"};

// These are the admitted commands expected to answer "<key> is not available on this platform".
// The test compares sets for equality, so carrying out one of these commands, or admitting a new
// one that is not carried out, must be reflected here.
const std::set<std::string> UNAVAILABLE = {
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size", "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get",
    "plugin:menu|insert", "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items",
    "plugin:menu|new", "plugin:menu|popup", "plugin:menu|prepend", "plugin:menu|remove",
    "plugin:menu|remove_at", "plugin:menu|set_accelerator", "plugin:menu|set_as_app_menu",
    "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text", "plugin:notification|batch",
    "plugin:notification|cancel", "plugin:notification|create_channel", "plugin:notification|delete_channel",
    "plugin:notification|get_active", "plugin:notification|get_pending", "plugin:notification|list_channels",
    "plugin:notification|register_action_types", "plugin:notification|register_listener",
    "plugin:notification|remove_active", "plugin:notification|show",
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_icon_with_as_template", "plugin:tray|set_menu",
    "plugin:tray|set_show_menu_on_left_click", "plugin:tray|set_temp_dir_path", "plugin:tray|set_title",
    "plugin:tray|set_tooltip", "plugin:tray|set_visible",
};

// Takes the text between "plugin:" (7 characters) and the first '|', so "plugin:menu|new" gives
// "menu". A key without the prefix gives "", which matches no entry in PLUGINS.
std::string plugin_of(const std::string& key) {
  if (!key.starts_with("plugin:")) return "";
  return key.substr(7, key.find('|') - 7);
}

using Admitted = Page;

TEST_F(Admitted, EveryAdmittedCommandAnswersOnceAndTheUnavailableNameThemselves) {
  std::set<std::string> unavailable;
  std::size_t seen = 0;
  // The commands come from the running app's own access table, so every admitted key in these
  // plugins is exercised, not a list kept by hand.
  for (const auto& [key, grants] : platform::framework_state(app.handle).config.access.table.allowed) {
    if (!PLUGINS.contains(plugin_of(key))) continue;
    ++seen;
    // send is used instead of invoke because a dialog command answers only once its dialog is
    // finished.
    auto answer = send(key);
    // Finishing each pending file dialog with no choice lets dialog commands answer. Clearing the
    // list keeps the next key from finishing them a second time.
    for (auto& pending : rec().file_dialogs) pending.done(std::nullopt);
    rec().file_dialogs.clear();
    platform::headless::await_answer(app, answer);
    EXPECT_EQ(answer->count, 1) << key;
    if (!answer->ok && error_of(*answer) == key + " is not available on this platform") unavailable.insert(key);
  }
  // Seeing more keys than UNAVAILABLE holds shows that at least one admitted command in these
  // plugins is actually carried out.
  EXPECT_GT(seen, UNAVAILABLE.size());
  EXPECT_EQ(unavailable, UNAVAILABLE);
}

}  // namespace
}  // namespace plugin_test
