/*
 * Checks both forms against one table of cases: modifiers given out of table order, no modifier,
 * named keys that are not letters, and a keysym without a name.
 */
#include "shell/gnome/shortcut_names.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

namespace {

TEST(ShortcutNames, GnomeAndPortalForms) {
  struct Case {
    uint32_t keysym;
    platform::Modifiers modifiers;
    const char* keybinding;
    const char* trigger;
  };
  const Case cases[] = {
      {XK_v, platform::kControl | platform::kAlt, "<Control><Alt>v", "CTRL+ALT+v"},
      {XK_V, platform::kSuper | platform::kShift, "<Shift><Super>V", "SHIFT+LOGO+V"},
      {XK_F5, 0, "F5", "F5"},
      {XK_grave, platform::kSuper, "<Super>grave", "LOGO+grave"},
      {XK_space, platform::kControl, "<Control>space", "CTRL+space"},
      {0x12345678, platform::kControl, "", ""},  // no such key
  };
  for (const Case& c : cases) {
    // Streams the expected string so that a failure shows which case broke.
    EXPECT_EQ(gnome::keybindingOf({c.keysym, c.modifiers}), c.keybinding) << c.keybinding;
    EXPECT_EQ(gnome::triggerOf({c.keysym, c.modifiers}), c.trigger) << c.trigger;
  }
}

}  // namespace
