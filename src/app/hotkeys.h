// The core's side of the hotkeys: the choices, registering them, and what
// each id does.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace app {

// One choice for the history shortcut. key is -2 for a double tap.
struct shortcut {
  std::string Code;
  std::string Label;
  int32_t key = 0;
  int32_t mods = 0;
};

// The fourteen choices, in order.
const std::vector<shortcut>& shortcuts();
// Registers the hotkeys from the settings; false when the history shortcut
// was refused.
bool applyHotkeys();
// The action of a hotkey id; runs in the background task goHotkey started.
void onHotkey(int32_t id);
// Checks a recorded shortcut; returns the message for the user, or empty.
std::string checkCustom(int64_t key, int64_t mods, const std::string& label);
// The label of the hotkey in use.
std::string shortcutLabel();

}  // namespace app
