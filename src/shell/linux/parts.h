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

// Any thread: how many times another client has asked for what we serve on
// the clipboard (a paste reads it so).
int64_t clipboardFetches();

// The monitors in X's coordinates, in the display's order; `primary`
// indexes the primary one. And the bottom edge of the primary monitor.
std::vector<geometry::Monitor> monitors(int* primary);
double primaryBottom();

// Any thread after the first call on the main thread: the installed
// desktop entries, read once.
const std::vector<DesktopEntry>& desktopEntries();

}  // namespace desktop
