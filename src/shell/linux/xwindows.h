// Small questions to the X server about top-level windows, asked through the
// window manager's EWMH properties.
#pragma once
#include <X11/Xlib.h>

#include <string>

namespace xwindows {

// The window the window manager calls active (_NET_ACTIVE_WINDOW), 0 when none.
Window active(Display* display);
// The WM_CLASS class and instance of a window; either may come back empty.
void classOf(Display* display, Window window, std::string* cls, std::string* instance);
// Asks the window manager to activate a window, as a pager does (so that
// focus-stealing prevention lets it through).
void activate(Display* display, Window window);

}  // namespace xwindows
