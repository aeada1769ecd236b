// Between X's coordinates (origin top left of the whole screen, y down) and
// the platform layer's (origin bottom left of the primary monitor, y up).
#pragma once
#include <vector>

#include "shell/platform.h"

namespace geometry {

// The same formula turns either kind into the other; primaryBottom is the
// bottom edge of the primary monitor in X's coordinates.
platform::Rect flip(const platform::Rect& r, double primaryBottom);

// A monitor as X describes it: its whole area and its work area (without
// docks and panels).
struct Monitor {
  platform::Rect area, workArea;
};
// The monitors as the platform layer's screens, in the same order;
// `primary` indexes the primary one.
std::vector<platform::Screen> screensOf(const std::vector<Monitor>& monitors, int primary);

}  // namespace geometry
