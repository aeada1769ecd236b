// The platform layer on a Wayland compositor that offers data control, or
// mirrors the clipboard to Xwayland (GNOME): the clipboard (clipboard.h,
// or gnome/xclipboard.h), hotkeys the compositor binds to our command line
// (sway.h, binds.h; on GNOME the portals, gnome/keys.h), the paste chord
// through a virtual keyboard (keyboard.h; on GNOME the portal) and the front
// application (toplevels.h); the main loop, the windows and the tray are
// the GTK ones of shell/linux/, with GTK on Wayland. Main thread.
#pragma once
#include <string>

#include "shell/desktop.h"

namespace wayland {

// Whether the compositor on our connection offers a data-control manager.
bool offersDataControl();
// Starts GTK on Wayland and makes the backend the one in use, its
// clipboard through data control or, throughXwayland, through Xwayland's
// (gnome/xclipboard.h); false when GTK or that clipboard cannot start.
bool chooseBackend(const std::string& program, const std::string& dataFolder,
                   bool throughXwayland);
// Any thread: what works here (desktop.h): data control watches; sway and
// Hyprland bind our hotkeys, on KDE the desktop portal does, elsewhere the
// user binds our command line; the virtual keyboard pastes where the
// compositor offers one, on KDE the portal types the chord once allowed.
desktop::Abilities abilities();

}  // namespace wayland
