#include "platform/acl/access_check.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "platform/url/url.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::acl {
namespace {

bool origin_matches(const CallerOrigin& origin, const CallContext& call) {
  if (std::holds_alternative<LocalOrigin>(origin)) return call.local_page;
  const auto& remote = std::get<RemoteOrigin>(origin);
  return !call.local_page && call.page_url != nullptr && remote.pattern != nullptr &&
         remote.pattern->test(*call.page_url);
}

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const LabelPattern& p) { return matches(p, label); });
}

bool grant_matches(const CommandGrant& grant, const CallContext& call) {
  return origin_matches(grant.origin, call) &&
         (any_matches(grant.webviews, call.webview_label) ||
          any_matches(grant.windows, call.window_label));
}

std::string describe_call(const CallContext& call) {
  std::string text = "on window \"" + std::string(call.window_label) + "\", webview \"" +
                     std::string(call.webview_label) + "\", ";
  if (call.local_page) text += "local page";
  if (call.page_url != nullptr) {
    text += call.local_page ? " URL \"" : "URL \"";
    text += call.page_url->href();
    text += '"';
  } else if (!call.local_page) {
    text += "no page URL";
  }
  return text;
}

std::unexpected<Error> refuse(const CallContext& call, std::string_view what) {
  return fail("command " + std::string(call.key) + " " + std::string(what), "acl");
}

}  // namespace

Result<Admitted> check_access(const PermissionTable& table, const CallContext& call) {
  // std::map<std::string, ...> has no heterogeneous find without a transparent comparator.
  const std::string key(call.key);

  if (auto denied = table.denied.find(key); denied != table.denied.end()) {
    if (std::ranges::any_of(denied->second,
                            [&](const CommandGrant& g) { return grant_matches(g, call); })) {
      return refuse(call, "denied " + describe_call(call));
    }
  }

  const auto allowed = table.allowed.find(key);
  if (allowed == table.allowed.end()) return refuse(call, "not found");

  Admitted admitted;
  std::vector<std::uint64_t> scope_ids;
  for (const CommandGrant& grant : allowed->second) {
    if (!grant_matches(grant, call)) continue;
    admitted.grants.push_back(grant);
    if (grant.scope_id && std::ranges::find(scope_ids, *grant.scope_id) == scope_ids.end()) {
      scope_ids.push_back(*grant.scope_id);
    }
  }
  if (admitted.grants.empty()) return refuse(call, "not allowed " + describe_call(call));

  for (std::uint64_t id : scope_ids) {
    const auto scope = table.command_scopes.find(id);
    if (scope == table.command_scopes.end()) {
      return refuse(call, "names scope " + std::to_string(id) +
                              ", which the permission table does not hold");
    }
    admitted.scopes.push_back(scope->second);
  }
  if (auto plugin = plugin_of_key(call.key)) {
    if (auto scope = table.plugin_scopes.find(std::string(*plugin));
        scope != table.plugin_scopes.end()) {
      admitted.scopes.push_back(scope->second);
    }
  }
  return admitted;
}

}  // namespace platform::acl
