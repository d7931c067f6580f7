#pragma once
// The check every page command passes before it runs.
#include <cstddef>
#include <cstdint>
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

// Positions in one key's grant list. The first 64 are held inline, so only a key with more grants
// than that costs an allocation to admit.
class GrantPositions {
 public:
  void add(std::size_t position);
  bool contains(std::size_t position) const;
  std::size_t count() const;

 private:
  std::uint64_t first_ = 0;
  std::vector<std::uint64_t> rest_;
};

// An admitted call refers into the table rather than copying from it: the configuration holds the
// table, read-only, for the life of the process, so it outlives every command.
struct Admitted {
  const PermissionTable* table = nullptr;
  std::string_view key;                                // the table's own text
  const std::vector<CommandGrant>* candidates = nullptr;  // every grant under the key
  GrantPositions matching;                             // those that matched the call

  std::size_t grant_count() const { return matching.count(); }
  // The n-th matching grant, in table order.
  const CommandGrant& grant(std::size_t n) const;

  // The command scopes named by the matching grants' ids (each id once, in grant order), then the
  // plugin scope of the key's plugin if the table has one. Built when asked: only file commands
  // read them. check_access has made sure every id names a scope.
  std::vector<const CommandScope*> scopes() const;
};

// Looks the key up among the denied commands, then among the allowed ones. Refusals (source
// "acl"), with <where> one of: URL "<href>", no page URL, local page URL "<href>", local page:
//   command <key> not found                (a plugin command the table lacks)
//   Command <key> not found                (any other name the table lacks)
//   command <key> denied on window "<label>", webview "<label>", <where>
//   command <key> not allowed on window "<label>", webview "<label>", <where>
//   command <key> names scope <id>, which the permission table does not hold
Result<Admitted> check_access(const PermissionTable& table, const CallContext& call);

}  // namespace platform::acl
