/*
 * Checks that a string is an RFC 3339 date-time by reading fixed offsets. The separators at
 * positions 4, 7, 10, 13 and 16 are tested first. Then digits() reads each numeric field, or gives
 * -1, and days_in_month() bounds the day by the Gregorian leap-year rule. After the seconds come
 * an optional fraction of one or more digits and then exactly "Z" or a "+HH:MM"/"-HH:MM" offset,
 * with nothing after it.
 */
#include "platform/updater/timestamp.hpp"

namespace platform::updater {
namespace {

// Reads `count` digits at `at` as a number, or -1.
int digits(std::string_view s, std::size_t at, std::size_t count) {
  // A field that would run past the end reads as -1, like a non-digit, and every caller's range
  // test rejects -1.
  if (at + count > s.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    value = value * 10 + (s[i] - '0');
  }
  return value;
}

int days_in_month(int year, int month) {
  static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian rule: 2024 and 2000 are leap years but 1900 is not, so "1900-02-29" is rejected.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : DAYS[month - 1];
}

}  // namespace

bool is_rfc3339_date_time(std::string_view s) {
  // YYYY-MM-DDTHH:MM:SS
  if (s.size() < 20 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != 't') || s[13] != ':' ||
      s[16] != ':')
    return false;
  const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  // Month is range-checked before days_in_month runs, so DAYS is indexed only with 0 to 11. A year
  // of -1 means a non-digit was found.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60) return false;
  std::size_t at = 19;
  // The size check above guarantees at least 20 characters, so s[19] exists.
  if (s[at] == '.') {
    const std::size_t start = ++at;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    if (at == start) return false;
  }
  // "Z" ends the text: "...:00Z" passes, but "...:00Zx" fails.
  if (at < s.size() && (s[at] == 'Z' || s[at] == 'z')) return at + 1 == s.size();
  // An offset is exactly six characters. With no fraction it starts at 19, so
  // "2026-12-16T09:30:00+01:00" must be 25 long.
  if (at + 6 != s.size() || (s[at] != '+' && s[at] != '-') || s[at + 3] != ':') return false;
  const int off_hour = digits(s, at + 1, 2), off_minute = digits(s, at + 4, 2);
  return off_hour >= 0 && off_hour <= 23 && off_minute >= 0 && off_minute <= 59;
}

}  // namespace platform::updater
