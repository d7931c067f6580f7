/*
 * Canonicalises the parts of a URL pattern with the URL parser, then reads each part back out.
 * Some parts go through a full parse; others run basic_parse on a scratch record, starting in the
 * state that reads that part. Hostname, pathname, search and hash start from a cached https record
 * so they get special-URL handling, while port and opaque pathname use an empty record. Parser
 * failures become "url-pattern" errors that quote the rejected value and the parser's message. The
 * parser-backed functions return "" for empty input without parsing.
 */
#include "platform/urlpattern/canonicalize.hpp"

#include "platform/url/url.hpp"

namespace platform::urlpattern {
namespace {

using url::ParserState;

std::unexpected<Error> rejected(std::string_view what, std::string_view value, const Error& why) {
  return fail("'" + std::string(value) + "' is not a valid " + std::string(what) + ": " + why.message,
              "url-pattern");
}

// A special URL, so that hosts and paths parse the way http(s) URLs do.
url::Url dummy_url() {
  // Initialised once. Each call returns a copy that the caller may edit, and a default record
  // stands in if the parse failed.
  static const url::Url dummy = [] {
    auto parsed = url::parse("https://dummy.invalid/");
    return parsed ? *parsed : url::Url{};
  }();
  return dummy;
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  // Appending "://dummy.test" turns the value into a full URL. The returned scheme is the record's
  // lower-case form, so "HTTP" gives "http".
  auto parsed = url::parse(std::string(value) + "://dummy.test");
  if (!parsed) return rejected("protocol", value, parsed.error());
  return parsed->scheme;
}

Result<std::string> canonicalize_username(std::string_view value) {
  return url::percent_encode(value, url::PercentEncodeSet::Userinfo);
}

Result<std::string> canonicalize_password(std::string_view value) {
  return url::percent_encode(value, url::PercentEncodeSet::Userinfo);
}

Result<std::string> canonicalize_hostname(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  url::Url dummy = dummy_url();
  // An empty protocol keeps the https scheme.
  if (protocol && !protocol->empty()) dummy.scheme = std::string(*protocol);
  if (auto r = url::basic_parse(value, nullptr, dummy, ParserState::Hostname); !r) {
    return rejected("hostname", value, r.error());
  }
  return dummy.host_.value_or("");
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') {
      return fail("'" + std::string(value) + "' is not a valid IPv6 hostname: only hex digits, '[', ']' and ':' may appear",
                  "url-pattern");
    }
    // Only A–F can reach here as upper case, so "[::ABCD]" yields "[::abcd]".
    result.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view value, std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // Not the https dummy: a pattern's own port must not lose 443 to https's default.
  url::Url dummy;
  // With protocol "https", a value of "443" leaves port_ empty, because the record never stores a
  // default port, and "" is returned.
  if (protocol) dummy.scheme = std::string(*protocol);
  if (auto r = url::basic_parse(value, nullptr, dummy, ParserState::Port); !r) {
    return rejected("port", value, r.error());
  }
  return dummy.port_ ? std::to_string(*dummy.port_) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // A relative path ("foo", "./x") keeps its form behind a throw-away first segment.
  const bool leading_slash = value.front() == '/';
  // For "foo" the parser sees "/-foo". Erasing the first two characters of the result removes the
  // '/' and '-' added here.
  const std::string modified = leading_slash ? std::string(value) : "/-" + std::string(value);
  url::Url dummy = dummy_url();
  dummy.path = url::Segments{};
  if (auto r = url::basic_parse(modified, nullptr, dummy, ParserState::PathStart); !r) {
    return rejected("pathname", value, r.error());
  }
  std::string result = dummy.pathname();
  if (!leading_slash) result.erase(0, 2);
  return result;
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy;
  // An opaque path is the string alternative, and starting it empty lets the OpaquePath state
  // append the value.
  dummy.path = std::string();
  if (auto r = url::basic_parse(value, nullptr, dummy, ParserState::OpaquePath); !r) {
    return rejected("pathname", value, r.error());
  }
  return dummy.pathname();
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy = dummy_url();
  // The Query state appends to this empty query.
  dummy.query = std::string();
  if (auto r = url::basic_parse(value, nullptr, dummy, ParserState::Query); !r) {
    return rejected("search", value, r.error());
  }
  return dummy.query.value_or("");
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  url::Url dummy = dummy_url();
  dummy.fragment = std::string();
  if (auto r = url::basic_parse(value, nullptr, dummy, ParserState::Fragment); !r) {
    return rejected("hash", value, r.error());
  }
  return dummy.fragment.value_or("");
}

// True for "[..." and for '{' or '\\' directly followed by '['. Patterns shorter than two
// characters never match.
bool is_ipv6_hostname_pattern(std::string_view pattern) {
  if (pattern.size() < 2) return false;
  if (pattern[0] == '[') return true;
  return (pattern[0] == '{' || pattern[0] == '\\') && pattern[1] == '[';
}

}  // namespace platform::urlpattern
