#include "platform/facilities/unavailable.hpp"

namespace platform {
namespace {

Plugin facility(std::string name, std::initializer_list<std::string_view> commands) {
  Plugin plugin;
  plugin.page_namespace = name;
  plugin.name = std::move(name);
  add_unavailable(plugin, commands);
  return plugin;
}

}  // namespace

std::vector<Plugin> unavailable_facilities() {
  std::vector<Plugin> out;
  out.push_back(facility("image", {"from_bytes", "from_path", "new", "rgba", "size"}));
  out.push_back(facility("menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items",
                                  "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                                  "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                                  "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                                  "set_text", "text"}));
  out.push_back(facility("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                                  "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                                  "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));
  return out;
}

}  // namespace platform
