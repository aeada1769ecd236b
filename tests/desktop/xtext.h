// Serving a text on a selection with plain Xlib, for the desktop tests'
// clipboard owners.
#pragma once
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <string.h>

// Answers a conversion of the selection with TARGETS or UTF8_STRING (the
// text); anything else is refused.
static void answerText(Display* d, const XSelectionRequestEvent* r, const char* text) {
  Atom targets = XInternAtom(d, "TARGETS", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  XSelectionEvent n = {0};
  n.type = SelectionNotify;
  n.requestor = r->requestor;
  n.selection = r->selection;
  n.target = r->target;
  n.time = r->time;
  n.property = r->property != None ? r->property : r->target;
  if (r->target == targets) {
    Atom list[] = {targets, utf8};
    XChangeProperty(d, r->requestor, n.property, XA_ATOM, 32, PropModeReplace,
                    (unsigned char*)list, 2);
  } else if (r->target == utf8) {
    XChangeProperty(d, r->requestor, n.property, utf8, 8, PropModeReplace,
                    (unsigned char*)text, (int)strlen(text));
  } else {
    n.property = None;
  }
  XSendEvent(d, r->requestor, False, NoEventMask, (XEvent*)&n);
  XFlush(d);
}
