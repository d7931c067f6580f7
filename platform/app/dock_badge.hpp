#pragma once
// What the dock is told of the application's badge. Docks on Linux read it from the launcher
// entry and show a count only: a label of decimal digits shows as its number, any other label (or
// none) hides the badge. Docks keep what they were told, so the same badge is not sent again.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DockBadge {
  std::optional<std::int64_t> count;  // none: hidden
  bool operator==(const DockBadge&) const = default;
};

// A label of 1 to 18 ASCII digits is a count; anything else hides the badge.
DockBadge dock_badge(const std::optional<std::string>& label);

// The badge to send for `label`, or none when `shown` (what the dock was last told; none before
// the first) is that badge already. `shown` becomes the label's badge.
std::optional<DockBadge> dock_badge_update(std::optional<DockBadge>& shown, const std::optional<std::string>& label);

// The launcher entry's names, from the application identifier: the object path the updates are
// sent from and the desktop file they are for.
struct LauncherEntry {
  std::string object_path;  // "app.vellumora.wharvel" → "/app/vellumora/wharvel/LauncherEntry"
  std::string app_uri;      // "application://app.vellumora.wharvel.desktop"
};
LauncherEntry launcher_entry(std::string_view identifier);

}  // namespace platform
