#pragma once
// RFC 3339 date-times, as the manifest's "pub_date" carries them.
#include <string_view>

namespace platform::updater {

// "2026-12-16T09:30:00Z", "2026-12-16t09:30:00.25+01:00": a full date, a full time (a leap
// second allowed), an optional fraction, and "Z" or a numeric offset; each field in range.
bool is_rfc3339_date_time(std::string_view text);

}  // namespace platform::updater
