// The panel as a layer surface (the layer shell of wlroots compositors and
// KDE): above every window on the overlay layer, taking the keyboard while
// it shows, so that the compositor gives it back to the window that had it
// when it hides. Main thread.
#pragma once
#include <gtk/gtk.h>

#include "shell/platform.h"

namespace wayland {

// Makes a window not yet shown a layer surface; false when the compositor
// offers no layer shell (the window stays a normal one).
bool makeLayerSurface(GtkWindow* window);
// Places a layer surface at this frame in GDK's coordinates (origin top
// left), on the monitor that holds its middle.
void placeLayerSurface(GtkWindow* window, platform::Rect frame);
// Once the compositor has taken a hidden surface away: a keystroke sent
// after it goes to the window that has the keyboard back.
void waitUntilUnmapped();

}  // namespace wayland
