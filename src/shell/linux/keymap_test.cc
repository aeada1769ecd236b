#include "shell/linux/keymap.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

TEST(Keymap, KeySymbolsSitAtTheirUSPlaces) {
  struct Case {
    uint32_t keysym;
    int position;
  } cases[] = {
      {XK_v, 55},  {XK_c, 54},  {XK_grave, 49}, {XK_Tab, 23}, {XK_space, 65}, {XK_F5, 71},
      {XK_F1, 67}, {XK_F12, 96}, {XK_1, 10},    {XK_5, 14},   {XK_6, 15},     {XK_9, 18},
      {XK_0, 19},  {XK_a, 38},  {XK_n, 57},     {XK_Up, 111},
  };
  for (const Case& c : cases) EXPECT_EQ(keymap::positionOf(c.keysym), c.position) << c.keysym;
  // The board digits 1 to 9 on the row above the letters.
  for (int i = 0; i < 9; i++) EXPECT_EQ(keymap::positionOf(XK_1 + i), 10 + i);
  // Modifier keys and symbols of no key of ours have no place.
  for (uint32_t none : {0u, uint32_t(XK_Super_L), uint32_t(XK_Shift_L), uint32_t(XK_Control_L),
                        uint32_t(XK_V), 0x1008ff13u})
    EXPECT_EQ(keymap::positionOf(none), 0) << none;
}

TEST(Keymap, SuperAndAltTakeTheServersBits) {
  keymap::ModifierBits bits;  // Mod4 Super, Mod1 Alt
  EXPECT_EQ(keymap::xModifiers(0, bits), 0u);
  EXPECT_EQ(keymap::xModifiers(platform::kSuper | platform::kShift, bits), 64u | 1u);
  EXPECT_EQ(keymap::xModifiers(platform::kAlt, bits), 8u);
  EXPECT_EQ(keymap::xModifiers(platform::kControl | platform::kAlt, bits), 4u | 8u);
  EXPECT_EQ(keymap::xModifiers(platform::kControl | platform::kSuper, bits), 4u | 64u);
  bits.super = 32;  // a server that puts Super on Mod3
  EXPECT_EQ(keymap::xModifiers(platform::kSuper, bits), 32u);
}

}  // namespace
