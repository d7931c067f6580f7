#include <string>

#include "platform/url/host_chars.hpp"
#include "platform/url/ip.hpp"
#include "platform/url/url.hpp"
#include "platform/core/utf8.hpp"

namespace platform::url {
namespace {

Result<std::string> parse_opaque_host(std::string_view input) {
  for (char c : input) {
    // Forbidden code points are rejected, while percent signs and non-ASCII bytes stay and are
    // encoded by the C0-control set.
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return fail("host contains a forbidden code point", "url");
    }
  }
  return percent_encode(input, PercentEncodeSet::C0Control);
}

}  // namespace

Result<std::string> parse_host(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    // "[" alone has size 1 and is rejected here, so substr never gets a negative length.
    if (input.size() < 2 || input.back() != ']') {
      return fail("IPv6 address without its closing \"]\"", "url");
    }
    auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::unexpected(std::move(address.error()));
    // Re-serialized, so "[0:0::1]" comes out as "[::1]".
    return "[" + serialize_ipv6(*address) + "]";
  }
  if (is_opaque) return parse_opaque_host(input);
  // Checked after the opaque branch: an opaque host may be empty, a domain may not.
  if (input.empty()) return fail("host is empty", "url");

  Result<std::string> ascii;
  // Without '%', only invalid UTF-8 is scrubbed. With '%', the text is decoded first and the
  // result is scrubbed, since decoded bytes need not be valid UTF-8.
  if (input.find('%') == std::string_view::npos) {
    ascii = utf8::is_valid(input) ? domain_to_ascii(input, false)
                                 : domain_to_ascii(utf8::scrub(input), false);
  } else {
    ascii = domain_to_ascii(utf8::scrub(percent_decode(input)), false);
  }
  if (!ascii) return ascii;
  if (ends_in_a_number(*ascii)) {
    auto address = parse_ipv4(*ascii);
    if (!address) return std::unexpected(std::move(address.error()));
    return serialize_ipv4(*address);
  }
  return ascii;
}

}  // namespace platform::url
