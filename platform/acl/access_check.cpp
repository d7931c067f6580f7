/*
 * Decides whether a page call may run a command. check_access refuses on any matching denied grant
 * under the call's key. It then records the matching allowed grants as bit positions and checks
 * that their scope ids exist. The Admitted result points into the table, and its scopes() later
 * gathers each named scope once, followed by the key's plugin scope.
 */
#include "platform/acl/access_check.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/url/url.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::acl {
namespace {

bool origin_matches(const CallerOrigin& origin, const CallContext& call) {
  // A local grant ignores the URL. A remote one needs a non-local page with a URL that its
  // compiled pattern accepts, so a local page never satisfies a remote grant.
  if (std::holds_alternative<LocalOrigin>(origin)) return call.local_page;
  const auto& remote = std::get<RemoteOrigin>(origin);
  return !call.local_page && call.page_url != nullptr && remote.pattern != nullptr &&
         remote.pattern->test(*call.page_url);
}

bool any_matches(const std::vector<LabelPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const LabelPattern& p) { return matches(p, label); });
}

// The origin must match, and then either label list suffices: a grant listing only windows still
// matches through the window's label.
bool grant_matches(const CommandGrant& grant, const CallContext& call) {
  return origin_matches(grant.origin, call) &&
         (any_matches(grant.webviews, call.webview_label) ||
          any_matches(grant.windows, call.window_label));
}

std::string describe_call(const CallContext& call) {
  std::string text = "on window \"" + std::string(call.window_label) + "\", webview \"" +
                     std::string(call.webview_label) + "\", ";
  // A local page with a URL reads local page URL "<href>", and a remote call without one reads no
  // page URL.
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

// Whether a matching grant before `position` carries the same scope id.
bool named_earlier(const std::vector<CommandGrant>& grants, const GrantPositions& matching,
                   std::size_t position) {
  // Quadratic in the grant count; this keeps scopes() from listing an id twice.
  for (std::size_t i = 0; i < position; ++i)
    if (matching.contains(i) && grants[i].scope_id == grants[position].scope_id) return true;
  return false;
}

}  // namespace

void GrantPositions::add(std::size_t position) {
  if (position < 64) {
    first_ |= std::uint64_t{1} << position;
    return;
  }
  // Positions 64..127 go to rest_[0], so position 130 lands in rest_[1], bit 2.
  const std::size_t word = position / 64 - 1;
  if (rest_.size() <= word) rest_.resize(word + 1);
  rest_[word] |= std::uint64_t{1} << (position % 64);
}

bool GrantPositions::contains(std::size_t position) const {
  if (position < 64) return (first_ >> position) & 1;
  const std::size_t word = position / 64 - 1;
  // Never grows rest_, so a word beyond its end reads as unset.
  return word < rest_.size() && ((rest_[word] >> (position % 64)) & 1);
}

std::size_t GrantPositions::count() const {
  std::size_t n = static_cast<std::size_t>(std::popcount(first_));
  for (std::uint64_t word : rest_) n += static_cast<std::size_t>(std::popcount(word));
  return n;
}

const CommandGrant& Admitted::grant(std::size_t n) const {
  for (std::size_t i = 0; i < candidates->size(); ++i)
    if (matching.contains(i) && n-- == 0) return (*candidates)[i];
  throw std::out_of_range("no such matching grant");
}

std::vector<const CommandScope*> Admitted::scopes() const {
  std::vector<const CommandScope*> scopes;
  for (std::size_t i = 0; i < candidates->size(); ++i) {
    const auto& id = (*candidates)[i].scope_id;
    if (!id || !matching.contains(i) || named_earlier(*candidates, matching, i)) continue;
    // at() relies on check_access having refused any matching grant whose id the table lacks.
    scopes.push_back(&table->command_scopes.at(*id));
  }
  if (auto plugin = plugin_of_key(key)) {
    if (auto scope = table->plugin_scopes.find(*plugin); scope != table->plugin_scopes.end())
      scopes.push_back(&scope->second);
  }
  return scopes;
}

Result<Admitted> check_access(const PermissionTable& table, const CallContext& call) {
  // Denied grants are consulted first, so a matching denial wins over any allowed grant.
  if (auto denied = table.denied.find(call.key); denied != table.denied.end()) {
    if (std::ranges::any_of(denied->second,
                            [&](const CommandGrant& g) { return grant_matches(g, call); })) {
      return refuse(call, "denied " + describe_call(call));
    }
  }

  const auto allowed = table.allowed.find(call.key);
  if (allowed == table.allowed.end()) {
    // A bare name the table lacks is none of the program's commands: the page hears the same
    // words the dispatcher would say, though the call never reaches it.
    if (!plugin_of_key(call.key)) return fail("Command " + std::string(call.key) + " not found", "acl");
    return refuse(call, "not found");
  }

  // Takes the key from the table's own string, not call.key, so the admitted view does not depend
  // on the caller's text.
  Admitted admitted{&table, allowed->first, &allowed->second, {}};
  const std::vector<CommandGrant>& grants = allowed->second;
  for (std::size_t i = 0; i < grants.size(); ++i)
    if (grant_matches(grants[i], call)) admitted.matching.add(i);
  if (admitted.matching.count() == 0) return refuse(call, "not allowed " + describe_call(call));

  for (std::size_t i = 0; i < grants.size(); ++i) {
    const auto& id = grants[i].scope_id;
    // Only matching grants are checked, and the first unknown id in table order is the one
    // reported.
    if (!id || !admitted.matching.contains(i) || table.command_scopes.contains(*id)) continue;
    return refuse(call, "names scope " + std::to_string(*id) +
                            ", which the permission table does not hold");
  }
  return admitted;
}

}  // namespace platform::acl
