// The X11 side of the clipboard-manager protocol that both X clipboards
// (GTK's on X11, ours on Xwayland) speak when no clipboard manager runs:
// owning CLIPBOARD_MANAGER, announcing it, and answering its conversions.
// Plain Xlib on whichever connection the caller owns; a request to save
// (SAVE_TARGETS) stays the caller's, since only it knows what it holds.
#pragma once
#include <X11/Xlib.h>

namespace clipboard_manager {

// Answers a conversion with `property` (None: refused).
void reply(Display* x, const XSelectionRequestEvent& request, Atom property);
// The property a reply fills: the requested one, or the target for a
// requestor that named none.
Atom replyProperty(const XSelectionRequestEvent& request);
// Answers a conversion of CLIPBOARD_MANAGER other than SAVE_TARGETS:
// TARGETS and TIMESTAMP (the time we took it), the rest refused.
void answerQuery(Display* x, const XSelectionRequestEvent& request, Time since);
// Takes CLIPBOARD_MANAGER for `window` at `time` and tells the root
// window's listeners (a MANAGER client message); false when another
// client holds it.
bool claim(Display* x, Window window, Time time);

}  // namespace clipboard_manager
