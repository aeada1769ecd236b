// The clipboard through X11's CLIPBOARD selection on an Xlib connection of
// our own to Xwayland, for desktops whose compositor offers no data-control
// protocol but mirrors the clipboard between Wayland and Xwayland whatever
// has the focus (GNOME's mutter). The windows stay native Wayland; only the
// clipboard goes through X. The state machine of shell/linux/selection.h
// decides; this is the display's side, served from the GLib main loop:
// copies of other clients read whole (large ones in INCR steps), our own
// writes served in every form, the last copy offered again when its owner
// left the clipboard empty, the clipboard-manager protocol answered when
// no one else does, and what we own handed to a manager at quit. Main
// thread.
#pragma once
#include <cstdint>
#include <string>

#include "shell/platform.h"

namespace gnome {

// Connects to the X display named (empty: $DISPLAY); null when none
// answers or it lacks XFixes. Copies are told to platform::copied.
platform::Clipboard* newXwaylandClipboard(const std::string& display = "");
// Before the process ends: asks a running clipboard manager to save what we
// own, serving its reads for at most a few seconds.
void handOverXwaylandClipboard();
// Any thread: how many times another client asked for what we serve.
int64_t xwaylandClipboardFetches();

}  // namespace gnome
