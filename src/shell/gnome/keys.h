// The keys of the platform layer on GNOME under Wayland, where no program
// may grab keys or type on its own: hotkeys through the GlobalShortcuts
// portal where the desktop offers it (elsewhere the user adds GNOME's own
// keybinding from the settings window, keybinding.h, and it runs
// `vantory --toggle`); the paste chord through the RemoteDesktop portal
// (remote_keys.h). The desktop's input cannot be watched, so double taps
// are not seen. Made on the main thread.
#pragma once
#include <string>

#include "shell/platform.h"

namespace gnome {

// The portal's restore token is kept in tokenFile; GNOME's own keybinding
// runs `program --toggle`.
platform::Keys* newKeys(const std::string& tokenFile, const std::string& program);
// Main thread: how the panel's hotkey works here: "portal" (the
// GlobalShortcuts portal binds it), "addedToGnome" (our GNOME keybinding is
// there), "addToGnome" (it can be added), or empty (none of these, or the
// keys are not these).
std::string hotkeyWay();
// Main thread, only when the user asks: adds GNOME's own keybinding for
// the panel's hotkey, or removes it. False when it cannot be written.
bool changeGnomeShortcut(bool add);

}  // namespace gnome
