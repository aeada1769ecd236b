// The native half's own pieces, shared between its files and with its
// backend's test accessors. All but copyOf run on the main thread.
#pragma once
#include <cstdint>
#include <string>

namespace shell {

// A string from the core, copied; null is the empty string.
inline std::string copyOf(const char* s) { return s ? s : ""; }

// What cbRun does before its event loop: the application, the status item
// and menu, the reopen handler, the pasteboard timer, then goReady.
void launch();
// Forgets every native object and all state, as if the process had just
// started (for tests).
void forget();

// Builds and installs the application's main menu.
void installMainMenu();

// The pasteboard: remembers its current change count as seen (so what was
// there before is not captured), and reads it on each timer tick.
void seePasteboard();
void readPasteboard();
void forgetPasteboard();

void forgetWindows();
void forgetHotkeys();
// The armed modifier mask of the double tap, 0 when disarmed.
int32_t doubleTapMask();
void forgetDoubleTap();

}  // namespace shell
