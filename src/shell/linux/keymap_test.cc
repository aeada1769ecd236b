#include "shell/linux/keymap.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

TEST(Keymap, MacKeyCodesNameTheUSKeys) {
  struct Case {
    int32_t mac;
    unsigned long keysym;
    int position;
  } cases[] = {
      {9, XK_v, 55},  {8, XK_c, 54},      {50, XK_grave, 49}, {48, XK_Tab, 23},
      {49, XK_space, 65}, {96, XK_F5, 71}, {122, XK_F1, 67},  {111, XK_F12, 96},
      {18, XK_1, 10}, {23, XK_5, 14},     {22, XK_6, 15},     {25, XK_9, 18},
      {29, XK_0, 19}, {0, XK_a, 38},      {45, XK_n, 57},     {126, XK_Up, 111},
  };
  for (const Case& c : cases) {
    keymap::Key key = keymap::keyOf(c.mac);
    EXPECT_EQ(key.keysym, c.keysym) << c.mac;
    EXPECT_EQ(key.position, c.position) << c.mac;
  }
  // The board digits 1 to 9, in the order the hotkeys use them.
  const int32_t digits[] = {18, 19, 20, 21, 23, 22, 26, 28, 25};
  for (int i = 0; i < 9; i++) EXPECT_EQ(keymap::keyOf(digits[i]).keysym, XK_1 + i);
  // Modifier keys and unknown codes are no keys of ours.
  for (int32_t none : {55, 56, 59, 127, -1, 200}) EXPECT_EQ(keymap::keyOf(none).keysym, 0u);
}

TEST(Keymap, CommandIsSuperOptionIsAlt) {
  keymap::ModifierBits bits;  // Mod4 Super, Mod1 Alt
  EXPECT_EQ(keymap::xModifiers(0, bits), 0u);
  EXPECT_EQ(keymap::xModifiers(256 | 512, bits), 64u | 1u);    // ⇧⌘
  EXPECT_EQ(keymap::xModifiers(2048, bits), 8u);               // ⌥
  EXPECT_EQ(keymap::xModifiers(4096 | 2048, bits), 4u | 8u);   // ⌃⌥
  EXPECT_EQ(keymap::xModifiers(4096 | 256, bits), 4u | 64u);   // ⌃⌘
  bits.super = 32;  // a server that puts Super on Mod3
  EXPECT_EQ(keymap::xModifiers(256, bits), 32u);
}

TEST(Keymap, TerminalsByWindowClass) {
  for (const char* t : {"gnome-terminal-server", "Gnome-terminal", "XTerm", "kitty", "Alacritty",
                        "konsole", "URxvt", "org.gnome.Console", "xfce4-terminal"})
    EXPECT_TRUE(keymap::isTerminal(t)) << t;
  for (const char* t : {"firefox", "Gedit", "", "terminal-notes", "code"})
    EXPECT_FALSE(keymap::isTerminal(t)) << t;
}

}  // namespace
