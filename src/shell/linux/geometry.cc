/*
 * Turns X monitors into platform screens by flipping both of each monitor's areas about the
 * primary monitor's bottom edge.
 */
#include "shell/linux/geometry.h"

namespace geometry {

platform::Rect flip(const platform::Rect& r, double primaryBottom) {
  // Example: with primaryBottom 1080, y 0 and height 1024 give 1080 - 0 - 1024 = 56.
  return {r.x, primaryBottom - r.y - r.height, r.width, r.height};
}

std::vector<platform::Screen> screensOf(const std::vector<Monitor>& monitors, int primary) {
  std::vector<platform::Screen> screens;
  // An out-of-range primary falls back to the first monitor.
  if (primary < 0 || primary >= static_cast<int>(monitors.size())) primary = 0;
  if (monitors.empty()) return screens;
  const platform::Rect& p = monitors[primary].area;
  double bottom = p.y + p.height;
  for (const Monitor& m : monitors) {
    platform::Screen s;
    s.frame = flip(m.area, bottom);
    s.visibleFrame = flip(m.workArea, bottom);
    screens.push_back(s);
  }
  return screens;
}

}  // namespace geometry
