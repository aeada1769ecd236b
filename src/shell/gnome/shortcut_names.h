// A key with modifiers written as GNOME's settings and the desktop portal
// want it. Pure, any thread.
#pragma once
#include <string>

#include "shell/platform.h"

namespace gnome {

// GNOME's keybinding form: "<Control><Alt>v". Empty for a key without a name.
std::string keybindingOf(const platform::Accelerator& accelerator);
// The portal's shortcut form: "CTRL+ALT+v". Empty for a key without a name.
std::string triggerOf(const platform::Accelerator& accelerator);

}  // namespace gnome
