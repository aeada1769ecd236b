// What the files of the desktop backend share with each other. Main thread
// unless marked otherwise.
#pragma once
#include <cstdint>
#include <vector>

#include "shell/linux/apps.h"
#include "shell/linux/geometry.h"

namespace desktop {

// Before the process ends: hands what we own of the clipboard to a running
// clipboard manager.
void handOverClipboard();

// Puts what the clipboard holds on the primary selection too, for a paste
// that reads it there.
void offerPrimary();

// Any thread: how many times another client has asked for what we serve on
// the clipboard or the primary selection (a paste reads it so).
int64_t clipboardFetches();

// The monitors in X's coordinates, in the display's order; `primary`
// indexes the primary one. And the bottom edge of the primary monitor.
std::vector<geometry::Monitor> monitors(int* primary);
double primaryBottom();

// The installed desktop entries, read once.
const std::vector<DesktopEntry>& desktopEntries();

// The variable that keeps WebKit from watching the system's memory in this
// process; programs started from here get the environment without it.
extern const char* const kNoMemoryMonitor;

// Keys typed on the panel's way. From the press of a hotkey that opens the
// panel until the panel has the input focus, the keyboard is ours: the keys
// that come meanwhile are kept, and handed to the panel in order once it has
// the focus, so that none reaches the window in front.
struct HeldKey {
  unsigned keycode = 0;
  unsigned state = 0;  // X's modifier and group bits
  unsigned long time = 0;  // X's, in milliseconds
  bool press = true;
};

// The panel shows as that X window: the keys kept go to it once it has the
// focus (or after a while, if it never gets it).
void handHeldKeysTo(unsigned long panel);
// The panel hid, or the program quits: the keyboard is let go and the keys
// kept are dropped.
void dropHeldKeys();
// The keys kept for the panel, in the order typed (ui.cc).
void takeHeldKeys(const std::vector<HeldKey>& keys);

}  // namespace desktop
