#pragma once
// Canonical forms of URL components, made by running the URL parser from the matching state
// over a dummy URL. Patterns and inputs go through the same steps, so that both compare
// in the form the URL parser writes.
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace platform::urlpattern {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
// `protocol`, when given and not empty, decides whether the host parses as special or opaque.
Result<std::string> canonicalize_hostname(std::string_view value, std::optional<std::string_view> protocol = {});
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
// `protocol`, when given, lets the scheme's default port canonicalise to "".
Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol = {});
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

// "[..." (also "{[" and "\[") starts an IPv6 hostname pattern.
bool is_ipv6_hostname_pattern(std::string_view pattern);

}  // namespace platform::urlpattern
