// The windows of other clients, from wlroots' foreign toplevel management
// protocol (sway, Hyprland, labwc, Wayfire and others offer it): which
// application's window is the activated one. Main thread.
#pragma once
#include <string>

namespace wayland {

// Starts following the toplevels; false when the compositor offers no way
// to tell which window is activated. (The ext foreign toplevel list tells
// no states, so it cannot say.)
bool watchToplevels();
// The application id of the activated window; empty when none is, or
// when it cannot be told.
std::string activeAppId();

}  // namespace wayland
