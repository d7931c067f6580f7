#pragma once
// The check every page command passes before it runs.
#include <string_view>
#include <vector>

#include "platform/acl/permission_table.hpp"
#include "platform/core/error.hpp"

namespace platform::url {
struct Url;
}

namespace platform::acl {

struct CallContext {
  std::string_view key;             // from command_key
  bool local_page = false;          // decided by the command channel, never here
  const url::Url* page_url = nullptr;  // the calling document's URL; may be null
  std::string_view window_label;
  std::string_view webview_label;
};

struct Admitted {
  std::vector<CommandGrant> grants;  // every matching grant, in table order
  // The command scopes named by the matching grants' ids (each id once, in grant order), then the
  // plugin scope of the key's plugin if the table has one.
  std::vector<CommandScope> scopes;
};

// Looks the key up among the denied commands, then among the allowed ones. Refusals (source
// "acl"), with <where> one of: URL "<href>", no page URL, local page URL "<href>", local page:
//   command <key> not found
//   command <key> denied on window "<label>", webview "<label>", <where>
//   command <key> not allowed on window "<label>", webview "<label>", <where>
//   command <key> names scope <id>, which the permission table does not hold
Result<Admitted> check_access(const PermissionTable& table, const CallContext& call);

}  // namespace platform::acl
