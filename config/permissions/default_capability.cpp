#include "config/permissions/capability.hpp"

#include "config/identity.hpp"

#include <string_view>

namespace vellumora::config {
namespace {

// Files may be opened and written only below the user's Downloads, Desktop and Documents.
platform::acl::CommandScope user_folders_scope() {
  platform::acl::CommandScope scope;
  for (std::string_view folder : {"$DOWNLOAD/**", "$DESKTOP/**", "$DOCUMENT/**"}) {
    scope.allow.push_back(platform::Json{{"path", folder}});
  }
  return scope;
}

}  // namespace

// Some commands are listed again beside a default group that already reaches them (the event,
// web-view, deep-link and dialog defaults, three notification rules). Every listing adds its own
// pair of grants, so those keys hold two pairs; the second admits nothing the first does not.
Capability default_capability() {
  return Capability{
      .identifier = "default",
      .windows = {std::string(MAIN_WINDOW_LABEL)},
      .webviews = {},
      .permissions = {
          {"core:default", {}},
          {"core:event:default", {}},
          {"core:webview:default", {}},
          {"core:window:allow-center", {}},
          {"core:window:allow-set-badge-label", {}},
          {"core:window:allow-set-focus", {}},
          {"core:window:allow-set-title", {}},
          {"deep-link:default", {}},
          {"deep-link:allow-get-current", {}},
          {"dialog:default", {}},
          {"dialog:allow-message", {}},
          {"dialog:allow-open", {}},
          {"dialog:allow-save", {}},
          {"fs:default", {}},
          {"fs:allow-write-file", user_folders_scope()},
          {"fs:allow-write-text-file", user_folders_scope()},
          {"notification:default", {}},
          {"notification:allow-is-permission-granted", {}},
          {"notification:allow-notify", {}},
          {"notification:allow-request-permission", {}},
          {"process:default", {}},
          {"shell:default", {}},
          {"updater:default", {}},
          {"__app-acl__:allow-claude-generate", {}},
          {"__app-acl__:allow-claude-status", {}},
          {"__app-acl__:allow-jump-room", {}},
          {"__app-acl__:allow-render-complete", {}},
          {"__app-acl__:allow-set-dock-badge", {}},
      }};
}

}  // namespace vellumora::config
