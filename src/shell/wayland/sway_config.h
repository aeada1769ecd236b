// The user's own sway configuration, read as sway would for one question:
// which chords its bindsym lines bind in the default mode, so that we never
// bind over one of them (sway would replace it, and our unbind at quit
// would then remove it). Variables (set $mod Mod4), flags (--to-code),
// bindsym blocks, line continuations, comments and unbindsym are followed;
// modifier and key names compare case-insensitively. Pure, any thread.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "shell/wayland/accelerator.h"

namespace wayland {

struct SwayConfig {
  std::map<std::string, std::string> variables;  // "$mod" -> "Mod4", expanded
  std::vector<std::string> chords;    // bound chords, normalised (swayChordKey)
  std::vector<std::string> includes;  // the include lines' paths, expanded
};

// Reads one file's text into config; variables carry over from the files
// read before, as sway reads an included file where the include stands.
void readSwayConfig(const std::string& text, SwayConfig* config);
// A chord as sway's bindsym names it ("$mod+Shift+V" once expanded) in one
// form for comparing: known modifiers in a fixed order, the key in lower
// case. Empty for a chord with no key.
std::string swayChordKey(const std::string& chord);
// Whether the configuration binds that chord.
bool swayConfigBinds(const SwayConfig& config, const Accelerator& accelerator);

}  // namespace wayland
