/*
 * Paints the default window icon at compile time. in_rounded_square picks the opaque pixels and
 * on_emblem picks which of those are dark. paint writes them row by row into an RGBA buffer that
 * DEFAULT_WINDOW_ICON refers to.
 */
#include "config/window_icon.hpp"

#include <array>
#include <cstdint>

namespace vellumora::config {
namespace {

constexpr int SIZE = 32;

constexpr bool in_rounded_square(int x, int y) {
  constexpr int lo = 1, hi = SIZE - 2, r = 6;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  // Clamps the point into the inner rectangle 7..24 and measures its distance to that clamped
  // point, so only the corners are rounded. For example, (1,1) lies √72 from (7,7), beyond radius
  // 6, and stays transparent.
  int cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
  int cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// Outline of the centre square (10..21) and of four tabs that widen away from it.
constexpr bool on_emblem(int x, int y) {
  auto ring = [](int px, int py, int a, int b) {
    bool inside = px >= a && px <= b && py >= a && py <= b;
    bool core = px > a && px < b && py > a && py < b;
    return inside && !core;
  };
  if (ring(x, y, 11, 20)) return true;
  auto tab = [](int along, int across) {  // along: distance from the square's edge, 1..5
    if (along < 1 || along > 5) return false;
    int half = 3 + along / 2;
    int d = across - 15;
    // Folds columns 14 and 15 both to 0, so each tab is symmetric about 14.5. Its sides lie where
    // d equals half (3, 4, 4, 5, 5 for along 1..5), and only the outer row, along 5, is filled
    // across.
    if (d < 0) d = -d - 1;
    return d == half || along == 5 ? d <= half : false;
  };
  return tab(11 - y, x) || tab(y - 20, x) || tab(11 - x, y) || tab(x - 20, y);
}

constexpr std::array<std::uint8_t, SIZE * SIZE * 4> paint() {
  std::array<std::uint8_t, SIZE * SIZE * 4> px{};
  for (int y = 0; y < SIZE; ++y) {
    for (int x = 0; x < SIZE; ++x) {
      std::uint8_t* p = px.data() + (y * SIZE + x) * 4;
      if (!in_rounded_square(x, y)) continue;  // transparent
      bool dark = on_emblem(x, y);
      p[0] = dark ? 0x21 : 0xff;
      p[1] = dark ? 0x1f : 0xff;
      p[2] = dark ? 0x1d : 0xff;
      p[3] = 0xff;
    }
  }
  return px;
}

constexpr auto PIXELS = paint();

}  // namespace

constinit const platform::Icon DEFAULT_WINDOW_ICON{PIXELS, SIZE, SIZE};

}  // namespace vellumora::config
