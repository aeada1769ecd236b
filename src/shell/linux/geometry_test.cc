#include "shell/linux/geometry.h"

#include <gtest/gtest.h>

namespace {

// Two monitors side by side of different heights, a dock along the bottom
// of the right one; the left one is primary.
const std::vector<geometry::Monitor> kTwo = {
    {{0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
    {{1920, 0, 1280, 1024}, {1920, 0, 1280, 976}},
};

TEST(Geometry, ScreensCountFromTheBottomOfThePrimaryMonitor) {
  std::vector<platform::Screen> screens = geometry::screensOf(kTwo, 0);
  ASSERT_EQ(screens.size(), 2u);
  EXPECT_EQ(screens[0].frame.y, 0);
  EXPECT_EQ(screens[0].frame.height, 1080);
  EXPECT_EQ(screens[1].frame.x, 1920);
  EXPECT_EQ(screens[1].frame.y, 56);          // its bottom is 56 above the primary's
  EXPECT_EQ(screens[1].visibleFrame.y, 104);  // above the dock
  EXPECT_EQ(screens[1].visibleFrame.height, 976);
  // With the right one primary, the left one reaches below it.
  EXPECT_EQ(geometry::screensOf(kTwo, 1)[0].frame.y, -56);
  EXPECT_TRUE(geometry::screensOf({}, 0).empty());
}

TEST(Geometry, APanelAlongTheBottomOfTheRightMonitorLandsThere) {
  std::vector<platform::Screen> screens = geometry::screensOf(kTwo, 0);
  const platform::Rect& v = screens[1].visibleFrame;
  platform::Rect panel = {v.x + 12, v.y + 12, v.width - 24, 300};
  platform::Rect x = geometry::flip(panel, 1080);
  EXPECT_EQ(x.x, 1932);
  EXPECT_EQ(x.y + x.height, 976 - 12);  // 12 above the dock
  EXPECT_EQ(x.width, 1256);
  // Flipping twice gives the rectangle back.
  platform::Rect back = geometry::flip(x, 1080);
  EXPECT_EQ(back.y, panel.y);
  EXPECT_EQ(back.height, panel.height);
}

}  // namespace
