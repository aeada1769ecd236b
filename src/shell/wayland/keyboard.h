// Keystrokes sent through a virtual keyboard of ours (wlroots' virtual
// keyboard protocol), with the keymap of the user's own keyboard as the
// compositor announces it, so that a chord is found by its symbol in the
// user's layout (chord.h). Main thread.
#pragma once
#include <string>

#include "shell/wayland/accelerator.h"

namespace wayland {

// Starts listening for the user's keymap; false when the compositor offers
// no virtual keyboard.
bool startKeyboard();
// The name of the first layout of the user's keymap, empty before one came.
std::string userLayout();
// Presses and lets go of a chord, its modifiers sent with it and lifted
// after; false when it cannot be typed.
bool typeChord(const Accelerator& accelerator);

}  // namespace wayland
