#include "shell/wayland/outputs.h"

#include <gtest/gtest.h>

namespace wayland {
namespace {

TEST(FocusedOutput, ReadsSwayAndHyprlandReplies) {
  struct Case {
    const char* reply;
    bool found;
    int x, y;
  } cases[] = {
      // sway: the second of two outputs has the focus
      {R"([{"name":"DP-1","focused":false,"rect":{"x":0,"y":0,"width":1920,"height":1080}},
           {"name":"HDMI-A-1","focused":true,"rect":{"x":1920,"y":120,"width":1280,"height":800}}])",
       true, 1920, 120},
      // Hyprland: the place at the top, sizes in pixels of a scaled monitor
      {R"([{"id":0,"name":"eDP-1","x":0,"y":0,"width":2880,"height":1800,"scale":2.0,"focused":false},
           {"id":1,"name":"DP-2","x":1440,"y":0,"width":2560,"height":1440,"focused":true}])",
       true, 1440, 0},
      // an output left of the first one
      {R"([{"focused":true,"rect":{"x":-1280,"y":0,"width":1280,"height":1024}}])", true, -1280, 0},
      {R"([{"name":"DP-1","focused":false,"rect":{"x":0,"y":0}}])", false, 0, 0},
      {R"([])", false, 0, 0},
      {R"({"focused":true,"x":0,"y":0})", false, 0, 0},
      {R"([{"focused":true,"rect":{"x":"0","y":0}}])", false, 0, 0},
      {R"([{"focused":"yes","x":5,"y":5}])", false, 0, 0},
      {"not json", false, 0, 0},
  };
  for (const Case& c : cases) {
    int x = 0, y = 0;
    EXPECT_EQ(focusedOutput(c.reply, &x, &y), c.found) << c.reply;
    if (c.found) {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.x, c.y)) << c.reply;
    }
  }
}

TEST(MarkFocused, TheScreenAtTheCornerAndNoOther) {
  // A 1920x1080 primary monitor and a 1280x800 one to its right, 120 lower
  // in the layout: frames with their origin at the primary's bottom left.
  auto screens = [] {
    std::vector<platform::Screen> s(2);
    s[0].frame = {0, 0, 1920, 1080};
    s[1].frame = {1920, 1080 - 120 - 800, 1280, 800};
    s[0].focused = true;
    return s;
  };
  struct Case {
    int x, y;
    bool first, second;
  } cases[] = {
      {1920, 120, false, true},
      {0, 0, true, false},
      {1920, 0, true, false},  // no screen there: left as it was
      {640, 0, true, false},
  };
  for (const Case& c : cases) {
    std::vector<platform::Screen> s = screens();
    markFocused(&s, c.x, c.y, 1080);
    EXPECT_EQ(std::make_pair(s[0].focused, s[1].focused), std::make_pair(c.first, c.second))
        << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace wayland
