#pragma once
// The menu facility's model: what the program builds and the backend installs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/core/error.hpp"

namespace platform::menu {

enum class Predefined {
  about,
  services,
  hide,
  hide_others,
  show_all,
  quit,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  minimize,
  maximize,
  close_window,
  fullscreen,
  separator,
};

struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
};

struct PredefinedItem {
  Predefined kind;
  std::optional<std::string> label;  // none: the facility's default label
  std::optional<AboutMetadata> about;
};

enum Modifier : std::uint8_t {
  primary = 1,  // Command on macOS, Control elsewhere ("CmdOrCtrl")
  shift = 2,
  alt = 4,
  control = 8,
  super = 16,
};

struct Accelerator {
  std::uint8_t modifiers = 0;
  std::string key;  // lower-case letter or digit, or a key name ("comma", "F5", ...)
};

struct CustomItem {
  std::string id;
  std::string label;
  bool enabled = true;
  std::optional<Accelerator> accelerator;
};

struct Submenu;
using Entry = std::variant<PredefinedItem, CustomItem, Submenu>;

struct Submenu {
  std::string title;
  bool enabled = true;
  std::vector<Entry> entries;
};

struct Menu {
  std::vector<Submenu> submenus;
};

// Accelerator texts: modifiers and a key joined by "+" ("CmdOrCtrl+Shift+H", "CmdOrCtrl+,").
Result<Accelerator> parse_accelerator(std::string_view text);

Result<PredefinedItem> make_predefined(Predefined kind, std::optional<std::string> label = {},
                                       std::optional<AboutMetadata> about = {});
inline Result<PredefinedItem> make_separator() { return make_predefined(Predefined::separator); }
// An accelerator text that does not parse leaves the item without a shortcut.
Result<CustomItem> make_custom_item(std::string id, std::string label, bool enabled,
                                    std::optional<std::string_view> accelerator);
Result<Submenu> make_submenu(std::string title, bool enabled, std::vector<Entry> entries);
Result<Menu> make_menu(std::vector<Submenu> submenus);

}  // namespace platform::menu
