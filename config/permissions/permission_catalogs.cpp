/*
 * Builds the map of permission catalogues keyed by catalogue name. It adds one pattern catalogue
 * per entry of a fixed table, then the "core" umbrella catalogue and the file plugin's catalogue.
 * Pattern catalogues get an allow and a deny rule for every command and, where listed, a default
 * group of allow rules; the dialog catalogue then gains two alias pairs. The capability resolver
 * walks this map, so every rule or group a capability names must exist here.
 */
#include "config/permissions/permission_catalogs.hpp"

#include <optional>
#include <string>
#include <vector>

#include "config/permissions/catalog_rules.hpp"
#include "platform/facilities/core_facilities.hpp"

namespace vellumora::config {
namespace {

using platform::acl::PermissionCatalog;
using platform::acl::PermissionCatalogs;
using Names = std::vector<std::string_view>;

// A catalogue whose rules all follow the allow/deny pattern. Its default group, when it has one,
// is the allow rules of the listed commands in the listed order.
struct PatternCatalog {
  // The map key of the catalogue, from which the resolver derives command keys: "core:<facility>"
  // gives the facility after the prefix as the plugin name.
  std::string_view key;
  Names commands;
  // Absent means there is no default group, so "<key>:default" fails to resolve. Present means a
  // group of the allow rules for exactly these names, in this order.
  std::optional<Names> default_allows;
};

const std::vector<PatternCatalog>& pattern_catalogs() {
  // A function-local static, built on the first call and shared by every later call. A default can
  // be narrower than the command list: the webview default allows four of its commands, deep-link
  // only get_current, and shell only open.
  static const std::vector<PatternCatalog> catalogs = {
      {APP_CATALOG,
       {"claude_generate", "claude_status", "jump_room", "render_complete", "set_dock_badge"},
       std::nullopt},
      {"core:app",
       {"app_hide", "app_show", "bundle_type", "default_window_icon",
        "fetch_data_store_identifiers", "identifier", "name", "register_listener",
        "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
        "supports_multiple_windows", platform::FRAMEWORK_VERSION_COMMAND, "version"},
       Names{"version", "name", platform::FRAMEWORK_VERSION_COMMAND, "identifier", "bundle_type",
             "register_listener", "remove_listener", "supports_multiple_windows"}},
      {"core:event",
       {"emit", "emit_to", "listen", "unlisten"},
       Names{"listen", "unlisten", "emit", "emit_to"}},
      {"core:image",
       {"from_bytes", "from_path", "new", "rgba", "size"},
       Names{"new", "from_bytes", "from_path", "rgba", "size"}},
      {"core:menu",
       {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
        "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
        "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
        "set_checked", "set_enabled", "set_icon", "set_text", "text"},
       Names{"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get",
             "popup", "create_default", "set_as_app_menu", "set_as_window_menu", "text",
             "set_text", "is_enabled", "set_enabled", "set_accelerator",
             "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked",
             "set_checked", "set_icon"}},
      {"core:path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"},
       Names{"resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
             "basename", "is_absolute"}},
      {"core:resources", {"close"}, Names{"close"}},
      {"core:tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
        "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
       Names{"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
             "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
             "set_icon_with_as_template", "set_show_menu_on_left_click"}},
      {"core:webview",
       {"clear_all_browsing_data", "create_webview", "create_webview_window",
        "get_all_webviews", "internal_toggle_devtools", "print", "reparent",
        "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
        "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
        "webview_hide", "webview_position", "webview_show", "webview_size"},
       Names{"get_all_webviews", "webview_position", "webview_size",
             "internal_toggle_devtools"}},
      {"core:window",
       {"activity_name", "available_monitors", "center", "close", "create", "current_monitor",
        "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
        "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
        "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
        "is_minimizable", "is_minimized", "is_resizable", "is_visible", "maximize", "minimize",
        "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
        "request_user_attention", "scale_factor", "scene_identifier", "set_always_on_bottom",
        "set_always_on_top", "set_background_color", "set_badge_count", "set_badge_label",
        "set_closable", "set_content_protected", "set_cursor_grab", "set_cursor_icon",
        "set_cursor_position", "set_cursor_visible", "set_decorations", "set_effects",
        "set_enabled", "set_focus", "set_focusable", "set_fullscreen", "set_icon",
        "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
        "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar",
        "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
        "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
        "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
        "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize",
        "unminimize"},
       Names{"get_all_windows", "scale_factor", "inner_position", "outer_position",
             "inner_size", "outer_size", "is_fullscreen", "is_minimized", "is_maximized",
             "is_focused", "is_decorated", "is_resizable", "is_maximizable", "is_minimizable",
             "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
             "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
             "theme", "is_always_on_top", "activity_name", "scene_identifier",
             "internal_toggle_maximize"}},
      {"deep-link",
       {"get_current", "is_registered", "register", "unregister"},
       Names{"get_current"}},
      {"dialog", {"message", "open", "save"}, Names{"message", "save", "open"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "request_permission",
        "show"},
       Names{"is_permission_granted", "request_permission", "notify", "register_action_types",
             "register_listener", "cancel", "get_pending", "remove_active", "get_active",
             "check_permissions", "show", "batch", "list_channels", "delete_channel",
             "create_channel", "permission_state"}},
      {"process", {"exit", "restart"}, Names{"exit", "restart"}},
      {"shell",
       {"execute", "kill", "open", "spawn", "stdin_write"},
       Names{"open"}},
      {"updater",
       {"check", "download", "download_and_install", "install"},
       Names{"check", "download", "install", "download_and_install"}},
  };
  return catalogs;
}

PermissionCatalog build_pattern_catalog(const PatternCatalog& definition) {
  PermissionCatalog catalog;
  // For "core:event" this makes allow-emit, deny-emit, allow-emit-to, deny-emit-to and so on. The
  // default group then lists allow-listen, allow-unlisten, allow-emit and allow-emit-to as bare
  // members, which resolve in this same catalogue.
  catalog::add_command_rules(catalog, definition.commands);
  if (definition.default_allows) {
    catalog.default_group = catalog::group("default", catalog::allow_rules(*definition.default_allows));
  }
  return catalog;
}

// "core" stands for the default groups of the nine facilities, in this order.
PermissionCatalog core_catalog() {
  // This catalogue has no rules, only a default group whose members are qualified. The resolver
  // splits each member at its last colon, so "core:default" expands the nine facility defaults in
  // turn. Any other identifier under "core" fails to resolve.
  PermissionCatalog catalog;
  catalog.default_group = catalog::group(
      "default", {"core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"});
  return catalog;
}

// Ask and confirm dialogs are shown through `message`: their rules govern that command and name
// none of their own.
void add_dialog_aliases(PermissionCatalog& dialog) {
  // So "dialog:allow-confirm" reaches the message command. The aliases are added after the default
  // group was built and are not part of it.
  for (std::string_view alias : {"ask", "confirm"}) {
    catalog::add_rule(dialog, catalog::allow_rule(alias), {"message"});
    catalog::add_rule(dialog, catalog::deny_rule(alias), {}, {"message"});
  }
}

}  // namespace

PermissionCatalogs build_permission_catalogs() {
  PermissionCatalogs catalogs;
  // The pattern catalogues are built in table order. If a key were repeated, the later catalogue
  // would replace the earlier one.
  for (const PatternCatalog& definition : pattern_catalogs()) {
    catalogs.insert_or_assign(std::string(definition.key), build_pattern_catalog(definition));
  }
  // This must follow the loop: at() throws if no "dialog" catalogue was inserted.
  add_dialog_aliases(catalogs.at("dialog"));
  // The keys "core" and "fs" are inserted last and would replace any pattern catalogue of the same
  // key.
  catalogs.insert_or_assign("core", core_catalog());
  catalogs.insert_or_assign("fs", catalog::fs_catalog());
  return catalogs;
}

}  // namespace vellumora::config
