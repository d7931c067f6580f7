/*
 * Builds a URLPatternInit from the caller's: fields the input leaves out may be filled from a
 * parsed base URL, a relative pathname is joined to the base's directory, and each given field is
 * either kept as pattern text or canonicalised as a URL part. Protocol is settled first because
 * hostname, port and pathname canonicalisation depend on it.
 */
#include "platform/urlpattern/process_init.hpp"

#include "platform/url/url.hpp"
#include "platform/urlpattern/canonicalize.hpp"
#include "platform/urlpattern/pattern_strings.hpp"

namespace platform::urlpattern {
namespace {

// In pattern mode, base URL text is escaped so it matches literally: a base path "/a+b" becomes
// "/a\+b".
std::string process_base_string(std::string_view input, InitType type) {
  if (type != InitType::pattern) return std::string(input);
  return escape_pattern_string(input);
}

// In pattern mode the text may also start with an escaped slash or a brace group, so "\/x" and
// "{/x}?" count as absolute.
bool is_absolute_pathname(std::string_view input, InitType type) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  if (type == InitType::url) return false;
  if (input.size() < 2) return false;
  return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

std::string strip_prefix(std::string_view value, char prefix) {
  if (!value.empty() && value.front() == prefix) value.remove_prefix(1);
  return std::string(value);
}

}  // namespace

Result<UrlPatternInit> process_init(const UrlPatternInit& init, InitType type) {
  const bool as_pattern = type == InitType::pattern;
  UrlPatternInit result;
  // URL mode starts every field as empty, so components set by neither the input nor the base read
  // as "" instead of staying unset.
  if (!as_pattern) {
    result.protocol = result.username = result.password = result.hostname = result.port = result.pathname =
        result.search = result.hash = std::string();
  }

  std::optional<url::Url> base;
  if (init.base_url) {
    auto parsed = url::parse(*init.base_url);
    if (!parsed) {
      return fail("the base URL '" + *init.base_url + "' does not parse: " + parsed.error().message,
                  "url-pattern");
    }
    base = std::move(*parsed);
    const bool p = init.protocol.has_value();
    const bool h = init.hostname.has_value();
    const bool o = init.port.has_value();
    const bool u = init.username.has_value();
    const bool w = init.password.has_value();
    const bool a = init.pathname.has_value();
    const bool s = init.search.has_value();
    const bool f = init.hash.has_value();
    // A base component is inherited only when the input sets none of the components before it:
    // with just a pathname given, protocol, hostname and port come from the base, but search and
    // hash do not.
    if (!p) result.protocol = process_base_string(base->scheme, type);
    // Patterns never take credentials from their base URL.
    if (!as_pattern && !p && !h && !o && !u) result.username = process_base_string(base->username_, type);
    if (!as_pattern && !p && !h && !o && !u && !w) result.password = process_base_string(base->password_, type);
    if (!p && !h) result.hostname = process_base_string(base->host_.value_or(""), type);
    if (!p && !h && !o) result.port = base->port_ ? std::to_string(*base->port_) : std::string();
    if (!p && !h && !o && !a) result.pathname = process_base_string(base->pathname(), type);
    if (!p && !h && !o && !a && !s) result.search = process_base_string(base->query.value_or(""), type);
    if (!p && !h && !o && !a && !s && !f) result.hash = process_base_string(base->fragment.value_or(""), type);
  }

  auto assign = [&](std::optional<std::string>& field, Result<std::string> value) -> Result<void> {
    if (!value) return std::unexpected(value.error());
    field = std::move(*value);
    return {};
  };
  // Pattern mode skips canonicalisation and keeps the text as given.
  auto raw_or = [&](std::string value, auto&& canonicalize) -> Result<std::string> {
    if (as_pattern) return value;
    return canonicalize(value);
  };

  if (init.protocol) {
    std::string stripped = *init.protocol;
    // The trailing ':' is dropped in both modes, so "https:" and "https" are treated alike.
    if (!stripped.empty() && stripped.back() == ':') stripped.pop_back();
    if (auto r = assign(result.protocol, raw_or(stripped, canonicalize_protocol)); !r) return std::unexpected(r.error());
  }
  if (init.username) {
    if (auto r = assign(result.username, raw_or(*init.username, canonicalize_username)); !r) {
      return std::unexpected(r.error());
    }
  }
  if (init.password) {
    if (auto r = assign(result.password, raw_or(*init.password, canonicalize_password)); !r) {
      return std::unexpected(r.error());
    }
  }
  // Read after protocol is final, whether from the input or the base, because hostname, port and
  // pathname handling depend on it.
  const std::string protocol = result.protocol.value_or("");
  if (init.hostname) {
    auto canonical = raw_or(*init.hostname, [&](const std::string& v) { return canonicalize_hostname(v, protocol); });
    if (auto r = assign(result.hostname, std::move(canonical)); !r) return std::unexpected(r.error());
  }
  if (init.port) {
    auto canonical = raw_or(*init.port, [&](const std::string& v) { return canonicalize_port(v, protocol); });
    if (auto r = assign(result.port, std::move(canonical)); !r) return std::unexpected(r.error());
  }
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname keeps the base path up to its last slash: base "/a/b" and "c" give
    // "/a/c". An opaque base path, or one without a slash, leaves it unchanged.
    if (base && !base->has_opaque_path() && !is_absolute_pathname(pathname, type)) {
      const std::string base_path = process_base_string(base->pathname(), type);
      const auto slash = base_path.rfind('/');
      if (slash != std::string::npos) pathname = base_path.substr(0, slash + 1) + pathname;
    }
    auto canonical = raw_or(pathname, [&](const std::string& v) {
      // An empty or special scheme uses hierarchical path rules; any other scheme gets opaque path
      // handling.
      if (protocol.empty() || url::is_special_scheme(protocol)) return canonicalize_pathname(v);
      return canonicalize_opaque_pathname(v);
    });
    if (auto r = assign(result.pathname, std::move(canonical)); !r) return std::unexpected(r.error());
  }
  if (init.search) {
    if (auto r = assign(result.search, raw_or(strip_prefix(*init.search, '?'), canonicalize_search)); !r) {
      return std::unexpected(r.error());
    }
  }
  if (init.hash) {
    if (auto r = assign(result.hash, raw_or(strip_prefix(*init.hash, '#'), canonicalize_hash)); !r) {
      return std::unexpected(r.error());
    }
  }
  return result;
}

}  // namespace platform::urlpattern
