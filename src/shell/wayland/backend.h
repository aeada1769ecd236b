// The platform layer on a Wayland compositor that offers data control: the
// clipboard (clipboard.h), hotkeys the compositor binds to our command line
// (sway.h, binds.h), the paste chord through a virtual keyboard
// (keyboard.h) and the front application (toplevels.h); the main loop,
// the windows and the tray are the GTK ones of shell/linux/, with GTK on
// Wayland. Main thread.
#pragma once
#include <string>

#include "shell/desktop.h"

namespace wayland {

// Whether the compositor on our connection offers a data-control manager.
bool offersDataControl();
// Starts GTK on Wayland and makes the backend the one in use; false when
// GTK cannot start there.
bool chooseBackend(const std::string& program, const std::string& dataFolder);
// Any thread: what works here (desktop.h): data control watches; sway and
// Hyprland bind our hotkeys, on KDE the desktop portal does, elsewhere the
// user binds our command line; the virtual keyboard pastes where the
// compositor offers one, on KDE the portal types the chord once allowed.
desktop::Abilities abilities();

}  // namespace wayland
