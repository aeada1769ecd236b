// The native half's own pieces, shared between its files and with the
// simulated backend's test accessors. All but copyOf run on the main thread.
#pragma once
#include <cstdint>
#include <string>

namespace shell {

// A string from the core, copied; null is the empty string.
inline std::string copyOf(const char* s) { return s ? s : ""; }

// What cbRun does before its event loop: the tray and its menu, watching the
// clipboard, then goReady.
void launch();
// Forgets all state, as if the process had just started (for tests).
void forget();

void forgetWindows();
// Makes the panel, hidden, with its page at url, unless it was made.
void makePanelAhead(const std::string& url);
void forgetHotkeys();
// The armed modifier mask of the double tap, 0 when disarmed.
int32_t doubleTapMask();
void forgetDoubleTap();

}  // namespace shell
