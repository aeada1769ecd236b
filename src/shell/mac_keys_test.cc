/*
 * Checks the Mac key-code tables both ways: the listed codes and keysyms map to each other, the
 * digit codes give XK_1 to XK_9 in order, and modifier or unknown codes give 0 or -1. Also checks
 * the mask bits against platform modifiers, and that every code below 128 that names a key
 * survives a round trip through an accelerator with its mask.
 */
#include "shell/mac_keys.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "bridge.h"

namespace {

TEST(MacKeys, MacKeyCodesNameTheUSKeys) {
  struct Case {
    int32_t mac;
    uint32_t keysym;
  } cases[] = {
      {9, XK_v},      {8, XK_c},   {50, XK_grave}, {48, XK_Tab},  {49, XK_space}, {96, XK_F5},
      {122, XK_F1},   {111, XK_F12}, {18, XK_1},   {23, XK_5},    {22, XK_6},     {25, XK_9},
      {29, XK_0},     {0, XK_a},   {45, XK_n},     {126, XK_Up},  {10, XK_less},  {76, XK_KP_Enter},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mackeys::keysymOf(c.mac), c.keysym) << c.mac;
    EXPECT_EQ(mackeys::keyCodeOf(c.keysym), c.mac) << c.mac;
  }
  // The board digits 1 to 9, in the order the hotkeys use them.
  const int32_t digits[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
  // The digit codes are not in numeric order, so index i must yield XK_1 + i; for example
  // digits[4] is 23, which must give XK_5.
  for (int i = 0; i < 9; i++) EXPECT_EQ(mackeys::keysymOf(digits[i]), uint32_t(XK_1 + i));
  // Modifier keys and unknown codes are no keys of ours.
  for (int32_t none : {55, 56, 59, 127, -1, 200}) EXPECT_EQ(mackeys::keysymOf(none), 0u) << none;
  for (uint32_t none : {0u, uint32_t(XK_Super_L), uint32_t(XK_V), 0x1008ff13u})
    EXPECT_EQ(mackeys::keyCodeOf(none), -1) << none;
}

TEST(MacKeys, CommandIsSuperOptionIsAlt) {
  struct Case {
    int32_t mask;
    platform::Modifiers ours;
  } cases[] = {
      {0, 0},
      {CB_MOD_COMMAND, platform::kSuper},
      {CB_MOD_SHIFT | CB_MOD_COMMAND, platform::kShift | platform::kSuper},
      {CB_MOD_OPTION, platform::kAlt},
      {CB_MOD_CONTROL | CB_MOD_OPTION, platform::kControl | platform::kAlt},
      {CB_MOD_CONTROL | CB_MOD_COMMAND, platform::kControl | platform::kSuper},
      {15, platform::kShift | platform::kControl | platform::kAlt | platform::kSuper},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mackeys::modifiersOf(c.mask), c.ours) << c.mask;
    EXPECT_EQ(mackeys::maskOf(c.ours), c.mask) << c.mask;
  }
  // Bits beyond the four are no modifiers of either side.
  EXPECT_EQ(mackeys::modifiersOf(16 | CB_MOD_SHIFT), platform::kShift);
  EXPECT_EQ(mackeys::maskOf(32 | platform::kAlt), CB_MOD_OPTION);
}

// A code whose keysym is 0 must be refused by macKeyOf; every other code must come back with the
// same code and mask.
TEST(MacKeys, EveryKeyOfOursComesBackAsItsCode) {
  for (int32_t code = 0; code < 128; code++) {
    platform::Accelerator a = mackeys::acceleratorOf(code, CB_MOD_CONTROL | CB_MOD_OPTION);
    int32_t back = -1, mask = 0;
    if (a.keysym == 0) {
      EXPECT_FALSE(mackeys::macKeyOf(a, &back, &mask)) << code;
      continue;
    }
    ASSERT_TRUE(mackeys::macKeyOf(a, &back, &mask)) << code;
    EXPECT_EQ(back, code);
    EXPECT_EQ(mask, CB_MOD_CONTROL | CB_MOD_OPTION);
  }
}

}  // namespace
