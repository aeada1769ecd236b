/*
 * Checks the sway configuration reader against written configurations: which chords readSwayConfig
 * finds for an accelerator, that variables carry from one read into the next with include paths
 * expanded, and the normalised form swayChordKey gives.
 */
#include "shell/wayland/sway_config.h"

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace wayland {
namespace {

// The four flags fill modifiers in the order of its initialiser, so every accelerator below lists
// them as shift, control, alt, super.
Accelerator chord(uint32_t keysym, bool shift, bool control, bool alt, bool super) {
  Accelerator a;
  a.keysym = keysym;
  a.modifiers = {shift, control, alt, super};
  return a;
}

const Accelerator kShiftSuperV = chord(XKB_KEY_v, true, false, false, true);
const Accelerator kCtrlSuperV = chord(XKB_KEY_v, false, true, false, true);
const Accelerator kAltSpace = chord(XKB_KEY_space, false, false, true, false);
const Accelerator kF5 = chord(XKB_KEY_F5, false, false, false, false);

// What a user's own configuration binds is found whichever way it is
// written; what only another mode, a bar or a comment names is not.
TEST(SwayConfig, FindsTheChordsTheUserBinds) {
  // In "longest variable first", matching $m would give Mod1od+Shift+v; in "undefined variable",
  // $mod stays as a modifier of its own and normalises to "$mod+shift+v", which no accelerator
  // gives; in "after a mode", the closing brace pops the mode.
  struct Case {
    const char* name;
    std::string text;
    Accelerator asked;
    bool bound;
  } cases[] = {
      {"variable", "set $mod Mod4\nbindsym $mod+Shift+v exec clipman pick\n", kShiftSuperV, true},
      {"order and case", "bindsym shift+MOD4+V exec x\n", kShiftSuperV, true},
      {"flags", "bindsym --to-code --no-repeat Mod4+Shift+v exec x\n", kShiftSuperV, true},
      {"flag with value", "bindsym --input-device=1:1:kbd Mod4+Shift+v exec x\n", kShiftSuperV, true},
      {"aliases", "bindsym Ctrl+Mod4+v exec x\nbindsym Mod1+space exec y\n", kCtrlSuperV, true},
      {"alt alias", "bindsym Alt+Space exec y\n", kAltSpace, true},
      {"variable of a variable", "set $super Mod4\nset $mod $super+Shift\nbindsym $mod+v exec x\n",
       kShiftSuperV, true},
      {"longest variable first", "set $m Mod1\nset $mod Mod4\nbindsym $mod+Shift+v exec x\n",
       kShiftSuperV, true},
      {"quoted value", "set $mod \"Mod4\"\nbindsym $mod+Shift+v exec x\n", kShiftSuperV, true},
      {"continued line", "bindsym \\\n  Mod4+Shift+v exec x\n", kShiftSuperV, true},
      {"bindsym block", "bindsym {\n  Mod4+Return exec foot\n  Mod4+Shift+v exec x\n}\n",
       kShiftSuperV, true},
      {"key alone", "bindsym F5 exec x\n", kF5, true},
      {"other modifiers", "bindsym Mod4+Shift+v exec x\n", kCtrlSuperV, false},
      {"extra modifier", "bindsym Mod4+Shift+Mod1+v exec x\n", kShiftSuperV, false},
      {"other key", "bindsym Mod4+Shift+c exec x\n", kShiftSuperV, false},
      {"comment", "# bindsym Mod4+Shift+v exec x\n", kShiftSuperV, false},
      {"another mode", "mode \"resize\" {\n  bindsym Mod4+Shift+v mode default\n}\n", kShiftSuperV,
       false},
      {"the default mode", "mode \"default\" {\n  bindsym Mod4+Shift+v exec x\n}\n", kShiftSuperV,
       true},
      {"after a mode", "mode \"resize\" {\n  bindsym Left resize shrink width 10px\n}\n"
                       "bindsym Mod4+Shift+v exec x\n",
       kShiftSuperV, true},
      {"a bar's", "bar {\n  bindsym Mod4+Shift+v exec x\n}\n", kShiftSuperV, false},
      {"unbound again", "bindsym Mod4+Shift+v exec x\nunbindsym Mod4+Shift+v\n", kShiftSuperV,
       false},
      {"undefined variable", "bindsym $mod+Shift+v exec x\n", kShiftSuperV, false},
      {"empty", "", kShiftSuperV, false},
  };
  // A fresh configuration per case, so no variable or chord leaks from one case into the next.
  for (const Case& c : cases) {
    SwayConfig config;
    readSwayConfig(c.text, &config);
    EXPECT_EQ(swayConfigBinds(config, c.asked), c.bound) << c.name;
  }
}

// An included file is read where the include stands: it sees the variables
// set before it, and its path is given with them.
TEST(SwayConfig, IncludesCarryTheVariables) {
  // Both reads share one configuration, as an included file would be read into it.
  SwayConfig config;
  readSwayConfig("set $mod Mod4\nset $dir ~/.config/sway\ninclude $dir/config.d/*\n"
                 "include /etc/sway/config.d/*\n",
                 &config);
  // The tilde and glob stay in the paths; only $dir is replaced.
  EXPECT_EQ(config.includes,
            (std::vector<std::string>{"~/.config/sway/config.d/*", "/etc/sway/config.d/*"}));
  // $mod was set by the first read only, so this bind counts only if variables carry over.
  readSwayConfig("bindsym $mod+Shift+v exec x\n", &config);
  EXPECT_TRUE(swayConfigBinds(config, kShiftSuperV));
}

TEST(SwayConfig, ChordKeysCompareAsSwayDoes) {
  // Mod3 is no known modifier and stays as written; "Mod4+" and "" have no key and give empty;
  // "Mod4++" takes its trailing plus as the key.
  const std::pair<const char*, const char*> cases[] = {
      {"Mod4+Shift+v", "shift+super+v"},
      {"SHIFT+mod4+V", "shift+super+v"},
      {"Control+Mod1+Return", "alt+ctrl+return"},
      {"Ctrl+plus", "ctrl+plus"},
      {"Mod4++", "super++"},
      {"Mod3+x", "mod3+x"},
      {"Mod4+", ""},
      {"", ""},
  };
  for (const auto& [chord, key] : cases) EXPECT_EQ(swayChordKey(chord), key) << chord;
}

}  // namespace
}  // namespace wayland
