#pragma once
// IP addresses in URL hosts: the permissive IPv4 forms ("0x7f.1", "017.0.0.1", "2130706433")
// and IPv6 with "::" compression and an IPv4 tail.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/error.hpp"

namespace platform::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Whether the last label of a domain is a number, which makes the domain an IPv4 address.
bool ends_in_a_number(std::string_view domain);
Result<std::uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(std::uint32_t address);

// `input` is the text between the brackets.
Result<Ipv6Address> parse_ipv6(std::string_view input);
std::string serialize_ipv6(const Ipv6Address& address);  // without brackets

}  // namespace platform::url
