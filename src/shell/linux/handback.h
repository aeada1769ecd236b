// The panel's hand-back of the keyboard focus, which a posted paste waits for.
#pragma once

namespace desktop {

// Any thread but the main one: after the panel was hidden while it had the
// keyboard, waits until the window that was active before it has the focus
// back, at most about 300 ms. Returns at once when nothing is handed back.
void waitForHandBack();

}  // namespace desktop
