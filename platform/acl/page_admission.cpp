/*
 * Works out which documents may receive the page scripts. remote_origin_patterns gathers the
 * table's pattern texts and compile_page_admission compiles them. PageAdmission then admits local
 * pages or any URL a compiled pattern accepts.
 */
#include "platform/acl/page_admission.hpp"

#include <algorithm>

#include "platform/acl/caller_origin.hpp"
#include "platform/url/url.hpp"
#include "platform/urlpattern/url_pattern.hpp"

namespace platform::acl {

std::vector<std::string> remote_origin_patterns(const PermissionTable& table) {
  std::vector<std::string> texts;
  // Denied grants' patterns count too, after the allowed ones; duplicates are dropped by text with
  // a linear search.
  for (const auto* grants : {&table.allowed, &table.denied})
    for (const auto& [key, list] : *grants)
      for (const CommandGrant& grant : list)
        if (const auto* remote = std::get_if<RemoteOrigin>(&grant.origin);
            remote && std::ranges::find(texts, remote->text) == texts.end())
          texts.push_back(remote->text);
  return texts;
}

bool PageAdmission::admits(const url::Url& page) const {
  return is_local_page(page) ||
         std::ranges::any_of(remote, [&](const auto& pattern) { return pattern->test(page); });
}

bool PageAdmission::admits(std::string_view page_url) const {
  // A URL that does not parse is admitted by nothing.
  auto page = url::parse(page_url);
  return page && admits(*page);
}

Result<PageAdmission> compile_page_admission(const std::vector<std::string>& remote_patterns) {
  PageAdmission admission;
  for (const std::string& text : remote_patterns) {
    auto origin = compile_remote_origin(text);
    // Stops at the first text that does not compile; its error already names that text.
    if (!origin) return std::unexpected(origin.error());
    admission.remote.push_back(std::move(origin->pattern));
  }
  return admission;
}

}  // namespace platform::acl
