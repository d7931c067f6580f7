#pragma once
// The studio's pages call commands as this remote origin.
#include <algorithm>
#include <array>
#include <string_view>

#include "config/build_settings.hpp"
#include "platform/acl/caller_origin.hpp"
#include "platform/core/error.hpp"

namespace vellumora::config {

namespace detail {
inline constexpr auto REMOTE_ORIGIN_PATTERN_CHARS = [] {
  std::array<char, PRODUCTION_ORIGIN.size() + 2> chars{};
  std::ranges::copy(PRODUCTION_ORIGIN, chars.begin());
  chars[PRODUCTION_ORIGIN.size()] = '/';
  chars[PRODUCTION_ORIGIN.size() + 1] = '*';
  return chars;
}();
}  // namespace detail

// Every page of the studio: PRODUCTION_ORIGIN followed by "/*", as a URL Pattern constructor
// string. Derived here so that it can never be configured apart from the origin.
inline constexpr std::string_view REMOTE_ORIGIN_PATTERN{detail::REMOTE_ORIGIN_PATTERN_CHARS.data(),
                                                        detail::REMOTE_ORIGIN_PATTERN_CHARS.size()};

// A fresh compilation of REMOTE_ORIGIN_PATTERN with its own copy of the text.
platform::Result<platform::acl::RemoteOrigin> build_remote_origin_pattern();

}  // namespace vellumora::config
