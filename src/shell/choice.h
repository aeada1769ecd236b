// Which backend runs the native half. Pure, any thread.
//
// "--headless" runs the simulated one. A Wayland session runs the Wayland
// one, GTK on Wayland, when its compositor offers a data-control manager
// (wlroots compositors, Hyprland, COSMIC, KDE Plasma) or, failing that,
// Xwayland answers (GNOME), whose clipboard the compositor mirrors; elsewhere
// an X server that answers (an X11 session) runs the X11 one; with neither,
// the simulated one.
#pragma once

namespace desktop {

enum class Kind { kSimulated, kX11, kWayland };

// What start-up finds around it.
struct Surroundings {
  bool headless = false;        // "--headless" among the arguments
  bool waylandDisplay = false;  // a compositor answers on $WAYLAND_DISPLAY
  bool dataControl = false;     // and offers a data-control manager
  bool x11Display = false;      // an X server answers on $DISPLAY
};

Kind kindFor(const Surroundings& around);

// The desktop's name in the snapshot and the page's address: "wayland",
// "linux" (X11), "mac" (the simulated backend simulates a Mac).
const char* nameOf(Kind kind);

}  // namespace desktop
