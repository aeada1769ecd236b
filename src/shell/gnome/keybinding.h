// A custom keybinding in GNOME's own settings (the media-keys plugin of
// gnome-settings-daemon) that runs `PROGRAM --toggle`: what the settings
// window's "Add the shortcut to GNOME" writes, on a GNOME without the
// GlobalShortcuts portal. It lives under a path of ours in the list of
// custom keybindings; the user's own entries are left as they are. Only
// ever written or removed when the user asks. Main thread.
#pragma once
#include <string>

#include "shell/platform.h"

namespace gnome {

// Whether GNOME's keybinding settings are installed here.
bool keybindingsAvailable();
// Writes (or rewrites) our keybinding: that key runs the program with
// --toggle. False when the settings are missing or the key has no name.
bool addToggleKeybinding(const std::string& program, const platform::Accelerator& accelerator);
// Removes our keybinding; the list keeps the user's own.
void removeToggleKeybinding();
// Whether our keybinding is in the list.
bool hasToggleKeybinding();

}  // namespace gnome
