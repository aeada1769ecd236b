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

// The portal's restore token is kept in tokenFile.
platform::Keys* newKeys(const std::string& tokenFile);
// Main thread: the activation token of the last press of a shortcut, once
// (the panel it opens shows with it, so that it gets the keyboard); empty
// when there is none.
std::string takeActivationToken();

}  // namespace gnome
