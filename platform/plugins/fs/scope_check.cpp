/*
 * Turns the grants of one call into a compiled scope and decides whether a requested path lies in
 * it. granted_scope copies the allow and deny entries of every scope attached to the call,
 * scope_of compiles them, and check_path then makes each request absolute and canonical and tests
 * the result against that scope.
 */
#include "platform/plugins/fs/scope_check.hpp"

#include "platform/acl/access_check.hpp"
#include "platform/paths/canonical_path.hpp"
#include "platform/paths/path_text.hpp"

namespace platform::plugins::files {
namespace {

constexpr std::size_t SHOWN_PATH_BYTES = 256;

Error refused(std::string_view requested) {
  return Error{"path not allowed by the file scope: " + shown_path(requested), "fs"};
}

}  // namespace

std::string shown_path(std::string_view path) {
  // Example: a 300-byte path shows its first 256 bytes and an ellipsis; a 256-byte path is shown
  // whole.
  if (path.size() <= SHOWN_PATH_BYTES) return std::string(path);
  return std::string(path.substr(0, SHOWN_PATH_BYTES)) + "…";
}

GrantedScope granted_scope(const CommandCall& request) {
  GrantedScope granted{{}, {}, request.identifier};
  // A call with no access record yields empty allow and deny lists.
  if (request.access) {
    for (const auto* scope : request.access->scopes()) {
      granted.allow.insert(granted.allow.end(), scope->allow.begin(), scope->allow.end());
      granted.deny.insert(granted.deny.end(), scope->deny.begin(), scope->deny.end());
    }
  }
  return granted;
}

Result<paths::PathScope> scope_of(const GrantedScope& granted) {
  auto scope = paths::compile_scope(granted.allow, granted.deny, granted.identifier);
  if (!scope) return fail("the file scope cannot be resolved: " + scope.error().message, "fs");
  return scope;
}

Result<CheckedPath> check_path(const paths::PathScope& scope, std::string_view requested,
                               std::optional<paths::BaseDirectory> base_dir,
                               std::string_view app_identifier) {
  if (requested.find('\0') != std::string_view::npos) return fail("path holds a NUL byte", "fs");
  if (requested.empty()) return fail("empty path", "fs");
  std::string absolute(requested);
  // A relative request is joined under the base directory as it stands, so "notes/a.txt" under
  // base B becomes "B/notes/a.txt" before canonicalisation.
  if (!paths::is_absolute(requested)) {
    if (!base_dir)
      return fail("relative path \"" + shown_path(requested) + "\": give an absolute path or a baseDir", "fs");
    auto base = paths::base_directory(*base_dir, app_identifier);
    if (!base) return std::unexpected(base.error());
    absolute = *base + "/" + absolute;
  }
  auto canonical = paths::canonical_path(absolute);
  if (!canonical) {
    // The system's reason only for a path that would lie inside the scope as written, so a
    // refusal tells nothing about what lies outside it.
    std::string lexical = paths::normalize(absolute);
    // Keeps "/" itself but drops a trailing slash elsewhere, so "/data/dir/" is tested as
    // "/data/dir".
    if (lexical.size() > 1 && lexical.back() == '/') lexical.pop_back();
    if (!paths::admits(scope, lexical)) return std::unexpected(refused(requested));
    return fail(shown_path(requested) + ": " + canonical.error().message, "fs");
  }
  // The scope test runs on the canonical form, not on the text as written.
  if (!paths::admits(scope, *canonical)) return std::unexpected(refused(requested));
  return CheckedPath{std::move(*canonical)};
}

}  // namespace platform::plugins::files
