// Which screen has the focus, as sway (its reply to get_outputs) or
// Hyprland (`hyprctl monitors -j`) says: an output is known by its top left
// corner in the layout, where GDK places its monitor too. Pure, any thread.
#pragma once
#include <string>
#include <vector>

#include "shell/platform.h"

namespace wayland {

// The top left corner of the output the reply calls focused (origin top
// left, y down); false when none is, or the reply is not one of those.
bool focusedOutput(const std::string& reply, int* x, int* y);

// Marks the screen whose top left corner is there focused and every other
// not; the screens' frames have their origin at the bottom left of the
// primary monitor, whose bottom edge lies at primaryBottom in the layout.
// Changes nothing when no screen's corner is there.
void markFocused(std::vector<platform::Screen>* screens, int x, int y, double primaryBottom);

}  // namespace wayland
