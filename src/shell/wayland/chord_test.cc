#include "shell/wayland/chord.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <string>

namespace wayland {
namespace {

struct Keymap {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  xkb_keymap* keymap = nullptr;
  Keymap(const char* layout, const char* variant) {
    xkb_rule_names names = {"evdev", "pc105", layout, variant, nullptr};
    keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  }
  ~Keymap() {
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
  }
};

const uint32_t kShift = 1, kControl = 4, kAlt = 8, kSuper = 64;  // Shift, Control, Mod1, Mod4

TEST(ChordOf, FindsTheKeyBySymbolInAnyLayout) {
  struct Case {
    const char *layout, *variant;
    Accelerator accelerator;
    bool found;
    Chord chord;
  } cases[] = {
      {"us", "", {XKB_KEY_v, {.control = true}}, true, {47, 0, kControl}},
      {"us", "dvorak", {XKB_KEY_v, {.control = true}}, true, {52, 0, kControl}},  // the . key
      {"fr", "", {XKB_KEY_v, {.control = true}}, true, {47, 0, kControl}},
      {"us,ru", ",", {XKB_KEY_v, {.control = true}}, true, {47, 0, kControl}},
      {"ru,us", ",", {XKB_KEY_v, {.control = true}}, true, {47, 1, kControl}},
      {"ru", "", {XKB_KEY_v, {.control = true}}, false, {}},
      // the terminals' paste, and chords of the hotkeys
      {"us", "", {XKB_KEY_v, {.shift = true, .control = true}}, true, {47, 0, kShift | kControl}},
      {"us", "", {XKB_KEY_grave, {}}, true, {41, 0, 0}},
      {"us", "", {XKB_KEY_space, {.alt = true}}, true, {57, 0, kAlt}},
      {"us", "", {XKB_KEY_F5, {.super = true}}, true, {63, 0, kSuper}},
      // a symbol of a second level brings its own Shift
      {"us", "", {XKB_KEY_asciitilde, {}}, true, {41, 0, kShift}},
  };
  for (const Case& c : cases) {
    Keymap keymap(c.layout, c.variant);
    ASSERT_NE(keymap.keymap, nullptr) << c.layout;
    Chord chord;
    std::string what = std::string(c.layout) + " " + c.variant + " " +
                       std::to_string(c.accelerator.keysym);
    ASSERT_EQ(chordOf(keymap.keymap, c.accelerator, &chord), c.found) << what;
    if (!c.found) continue;
    EXPECT_EQ(chord.key, c.chord.key) << what;
    EXPECT_EQ(chord.group, c.chord.group) << what;
    EXPECT_EQ(chord.mods, c.chord.mods) << what;
  }
}

}  // namespace
}  // namespace wayland
