/*
 * Turns a badge label into a count or a hidden badge, and skips updates that match what the dock
 * was last sent. It also derives the launcher entry's object path and desktop URI from the
 * application identifier.
 */
#include "platform/app/dock_badge.hpp"

#include <algorithm>

namespace platform {
namespace {

// More digits could overflow the count.
constexpr std::size_t MAX_COUNT_DIGITS = 18;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DockBadge dock_badge(const std::optional<std::string>& label) {
  // Eighteen digits always fit in int64_t. "42" counts 42 and "0" counts 0, while "", "4a" and no
  // label hide the badge.
  if (!label || label->empty() || label->size() > MAX_COUNT_DIGITS || !std::ranges::all_of(*label, is_digit))
    return {};
  std::int64_t count = 0;
  for (char c : *label) count = count * 10 + (c - '0');
  return {count};
}

std::optional<DockBadge> dock_badge_update(std::optional<DockBadge>& shown, const std::optional<std::string>& label) {
  DockBadge badge = dock_badge(label);
  // Before the first update `shown` is empty, so even a hidden badge is sent once.
  if (shown == badge) return std::nullopt;
  shown = badge;
  return badge;
}

LauncherEntry launcher_entry(std::string_view identifier) {
  // Object path elements hold [A-Za-z0-9_] and are never empty.
  std::string path;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = identifier.find('.', start);
    std::string_view element = identifier.substr(start, dot == std::string_view::npos ? dot : dot - start);
    path += '/';
    // An empty element, as in "a..b", becomes "_", giving "/a/_/b".
    if (element.empty()) path += '_';
    for (char c : element) {
      bool plain = is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
      path += plain ? c : '_';
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return {path + "/LauncherEntry", "application://" + std::string(identifier) + ".desktop"};
}

}  // namespace platform
