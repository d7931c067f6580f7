/*
 * Builds the application menu from constant tables and routes its clicks. Each submenu is a span
 * over one constexpr array of entry plans. build_app_menu turns every plan into a facility entry
 * through make_entry, in table order, and returns the first facility error it meets.
 * install_app_menu hands the finished menu to the application. handle_menu_event takes a clicked
 * item's id: the reload id re-runs the page, ids under the room prefix become in-app navigation,
 * and every other id is ignored.
 */
#include "src/shell/menu.hpp"

#include <array>
#include <span>
#include <utility>

#include "src/shell/navigation.hpp"
#include "src/shell/room_number.hpp"
#include "src/shell/shell.hpp"

namespace vellumora {
namespace {

namespace menu = platform::menu;
using menu::Predefined;

struct EntryPlan {
  // kind picks which other fields make_entry reads: item and label for predefined; label, id and
  // accelerator for custom; none for separator.
  enum Kind { predefined, separator, custom } kind;
  Predefined item = Predefined::separator;
  std::string_view label;  // empty: the facility's default label
  std::string_view id;
  std::string_view accelerator;
};

constexpr EntryPlan item(Predefined kind, std::string_view label = {}) {
  return {EntryPlan::predefined, kind, label, {}, {}};
}
constexpr EntryPlan separator() { return {EntryPlan::separator, Predefined::separator, {}, {}, {}}; }
// Only custom entries carry an id and an accelerator, and the id is what handle_menu_event
// matches.
constexpr EntryPlan custom(std::string_view label, std::string_view id, std::string_view accelerator) {
  return {EntryPlan::custom, Predefined::separator, label, id, accelerator};
}

constexpr std::array APP_ENTRIES{
    item(Predefined::about, "About Vellumora"), separator(),
    item(Predefined::services, "Services"),     separator(),
    item(Predefined::hide, "Hide Vellumora"),   item(Predefined::hide_others, "Hide Others"),
    item(Predefined::show_all, "Show All"),     separator(),
    item(Predefined::quit, "Quit Vellumora"),
};
constexpr std::array EDIT_ENTRIES{
    item(Predefined::undo), item(Predefined::redo),  separator(),
    item(Predefined::cut),  item(Predefined::copy),  item(Predefined::paste),
    item(Predefined::select_all),
};
// The four room ids end in 0 to 3, the indexes of ROOM_PATHS, so "room:2" leads to "/films/new".
constexpr std::array VIEW_ENTRIES{
    custom("Reload", RELOAD_ID, "CmdOrCtrl+R"),
    separator(),
    custom("Home", "room:0", "CmdOrCtrl+Shift+H"),
    custom("Films", "room:1", "CmdOrCtrl+Shift+F"),
    custom("New Film", "room:2", "CmdOrCtrl+N"),
    custom("Settings", "room:3", "CmdOrCtrl+,"),
    separator(),
    item(Predefined::fullscreen, "Toggle Full Screen"),
};
constexpr std::array WINDOW_ENTRIES{
    item(Predefined::minimize), item(Predefined::maximize), separator(),
    item(Predefined::close_window),
};

struct SubmenuPlan {
  std::string_view title;
  std::span<const EntryPlan> entries;
};
// Submenus are built and installed in this order.
constexpr std::array<SubmenuPlan, 4> MENU_PLAN{{
    {"Vellumora", APP_ENTRIES},
    {"Edit", EDIT_ENTRIES},
    {"View", VIEW_ENTRIES},
    {"Window", WINDOW_ENTRIES},
}};

platform::Result<menu::Entry> make_entry(const EntryPlan& plan,
                                         const platform::PackageDescription& package) {
  // Read only in the predefined case. An empty label becomes none so the facility's default is
  // used, as for the undo and window items.
  auto label = plan.label.empty() ? std::nullopt : std::optional<std::string>(plan.label);
  switch (plan.kind) {
    case EntryPlan::separator:
      return menu::make_separator();
    case EntryPlan::custom:
      return menu::make_custom_item(std::string(plan.id), std::string(plan.label), true,
                                    plan.accelerator);
    case EntryPlan::predefined:
      break;
  }
  // Only the about item gets metadata: the product name and the package version, e.g. "0.1.7".
  std::optional<menu::AboutMetadata> about;
  if (plan.item == Predefined::about)
    about = menu::AboutMetadata{"Vellumora", package.version.to_string()};
  return menu::make_predefined(plan.item, std::move(label), std::move(about));
}

}  // namespace

platform::Result<menu::Menu> build_app_menu(const platform::PackageDescription& package) {
  std::vector<menu::Submenu> submenus;
  for (const SubmenuPlan& plan : MENU_PLAN) {
    std::vector<menu::Entry> entries;
    for (const EntryPlan& entry : plan.entries) {
      // A failed entry ends the whole build, and no partial menu is returned.
      auto made = make_entry(entry, package);
      if (!made) return std::unexpected(std::move(made.error()));
      entries.push_back(std::move(*made));
    }
    auto submenu = menu::make_submenu(std::string(plan.title), true, std::move(entries));
    if (!submenu) return std::unexpected(std::move(submenu.error()));
    submenus.push_back(std::move(*submenu));
  }
  return menu::make_menu(std::move(submenus));
}

platform::Result<void> install_app_menu(const platform::ApplicationHandle& app) {
  // The menu is built from the application's own package description, so the about item shows that
  // version.
  auto built = build_app_menu(app.package_info());
  if (!built) return std::unexpected(std::move(built.error()));
  auto installed = app.set_menu(std::move(*built));
  if (!installed) return std::unexpected(std::move(installed.error()));
  return {};  // the menu it replaced, if any, goes with `installed`
}

void handle_menu_event_shim(const platform::ApplicationHandle& app, std::string item_id) {
  handle_menu_event(app, std::move(item_id));
}

void handle_menu_event(const platform::ApplicationHandle& app, std::string item_id) {
  const std::string_view id = item_id;
  if (id == RELOAD_ID) {
    // A document the policy does not admit runs none of our scripts: it is loaded again instead.
    if (auto main = main_window(app)) {
      auto shown = main->webview.url();
      // Without a readable address there is nothing to load, so the script is only evaluated;
      // results of both calls are dropped.
      if (shown) (void)main->webview.eval_or_load(std::string(RELOAD_SCRIPT), std::move(*shown));
      else (void)main->webview.eval(std::string(RELOAD_SCRIPT));
    }
    return;
  }
  // Ids without the room prefix, including ids of no entry here, are ignored.
  if (!id.starts_with(ROOM_ID_PREFIX)) return;
  // The rest must parse as a room number: "room:2" gives 2 and "/films/new", "room:9" is clamped
  // to "/settings", and "room:x" does nothing.
  if (auto number = parse_room_number(id.substr(ROOM_ID_PREFIX.size())))
    navigate_in_app(app, room_path(*number));
}

}  // namespace vellumora
