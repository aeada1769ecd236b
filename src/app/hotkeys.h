// The core's side of the hotkeys: the choices, registering them, and what
// each id does.
//
// Hotkey ids: 1 the history shortcut, 2 the paste stack (⌃⌘V), 3 to 11 the
// boards 1 to 9 (⌃⌥ and the digit). applyHotkeys and shortcutLabel take
// appLock themselves; checkCustom takes no lock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/state.h"

namespace app {

// One choice for the history shortcut. key is -2 for a double tap.
struct shortcut {
  std::string Code;
  std::string Label;
  int32_t key = 0;
  int32_t mods = 0;
};

// The choices the desktop that runs offers, in order, labelled in its
// words; the first is the fallback for an unknown code.
const std::vector<shortcut>& shortcuts(const State& state);
// True when code is the code of one of the choices.
bool isShortcutCode(const std::string& code);
// Registers the hotkeys from the settings; false when the history shortcut
// was refused.
bool applyHotkeys(State& state);
// The action of a hotkey id; runs in the background task goHotkey started.
void onHotkey(State& state, int32_t id);
// Checks a recorded shortcut; returns the message for the user, or empty.
std::string checkCustom(const State& state, int64_t key, int64_t mods, const std::string& label);
// The label of the hotkey in use: the recorded key's for "custom", else the
// choice's with that code, else the first choice's.
std::string shortcutLabel(State& state);

}  // namespace app
