#pragma once
// Outside text may hold invalid UTF-8; the URL algorithms work on scalar values, so every
// maximal invalid subsequence becomes U+FFFD, as UTF-8 decoding without BOM does.
#include <string>
#include <string_view>

namespace platform::url {

bool is_valid_utf8(std::string_view text);
// `text` with every invalid sequence replaced by U+FFFD (EF BF BD).
std::string scrub_utf8(std::string_view text);

}  // namespace platform::url
