// Keys typed right after the panel's hotkey, before the panel has the
// keyboard. The hotkey's own keyboard grab is kept while the panel comes up,
// so that those keys reach no other window; they wait here, in order, until
// the panel takes them.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace desktop {

// Main thread. Whether keys are being held for the panel.
bool holdingKeys();

// Main thread. Ends the hold: lets the keyboard go and returns the keys it
// brought, oldest first. A hold that no panel ends lets go by itself after a
// few seconds, and its keys are dropped.
std::vector<XKeyEvent> takeHeldKeys();

}  // namespace desktop
