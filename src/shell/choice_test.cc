#include "shell/choice.h"

#include <gtest/gtest.h>

namespace desktop {
namespace {

TEST(Choice, EachSurroundingPicksOneBackend) {
  struct Case {
    Surroundings around;
    Kind want;
  } cases[] = {
      // headless, wayland, data control, x11
      {{true, true, true, true}, Kind::kSimulated},
      {{false, true, true, true}, Kind::kWayland},
      {{false, true, true, false}, Kind::kWayland},
      // GNOME offers no data control: Wayland with Xwayland's clipboard,
      // else nothing.
      {{false, true, false, true}, Kind::kWayland},
      {{false, true, false, false}, Kind::kSimulated},
      {{false, false, false, true}, Kind::kX11},
      {{false, false, false, false}, Kind::kSimulated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kindFor(c.around), c.want)
        << c.around.headless << c.around.waylandDisplay << c.around.dataControl
        << c.around.x11Display;
  }
  EXPECT_STREQ(nameOf(Kind::kWayland), "wayland");
  EXPECT_STREQ(nameOf(Kind::kX11), "linux");
}

}  // namespace
}  // namespace desktop
