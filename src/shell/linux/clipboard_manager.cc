/*
 * Answers the X clipboard-manager protocol in plain Xlib. claim takes CLIPBOARD_MANAGER and
 * announces it on the root window. answerQuery answers the TARGETS and TIMESTAMP queries. Every
 * answer, including the caller's own SAVE_TARGETS reply, ends in reply, with replyProperty
 * choosing the property that holds the data.
 */
#include "shell/linux/clipboard_manager.h"

#include <X11/Xatom.h>

namespace clipboard_manager {

void reply(Display* x, const XSelectionRequestEvent& request, Atom property) {
  // The SelectionNotify goes straight to the requestor with an empty event mask, so it arrives
  // whatever that client selected, and it echoes the request's time.
  XSelectionEvent notify = {};
  notify.type = SelectionNotify;
  notify.display = request.display;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  notify.time = request.time;
  XSendEvent(x, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&notify));
}

Atom replyProperty(const XSelectionRequestEvent& request) {
  return request.property != None ? request.property : request.target;
}

void answerQuery(Display* x, const XSelectionRequestEvent& request, Time since) {
  Atom property = replyProperty(request);
  if (request.target == XInternAtom(x, "TARGETS", False)) {
    // Format 32 data is passed to Xlib as an array of long, even where long is 64 bits, so the
    // atoms are widened here.
    long targets[] = {static_cast<long>(XInternAtom(x, "TARGETS", False)),
                      static_cast<long>(XInternAtom(x, "SAVE_TARGETS", False)),
                      static_cast<long>(XInternAtom(x, "TIMESTAMP", False))};
    XChangeProperty(x, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), 3);
  } else if (request.target == XInternAtom(x, "TIMESTAMP", False)) {
    long time = static_cast<long>(since);
    XChangeProperty(x, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&time), 1);
  } else {
    // Any other target is refused: nothing is written and the reply names None.
    property = None;
  }
  reply(x, request, property);
}

bool claim(Display* x, Window window, Time time) {
  Atom selection = XInternAtom(x, "CLIPBOARD_MANAGER", False);
  XSetSelectionOwner(x, selection, window, time);
  // Reading the owner back is the only check, since XSetSelectionOwner reports nothing and the
  // claim can lose to a later owner.
  if (XGetSelectionOwner(x, selection) != window) return false;
  XClientMessageEvent note = {};
  note.type = ClientMessage;
  note.window = DefaultRootWindow(x);
  note.message_type = XInternAtom(x, "MANAGER", False);
  note.format = 32;
  // The MANAGER message carries the time, the selection atom and the owner window;
  // StructureNotifyMask reaches the root window's listeners.
  note.data.l[0] = static_cast<long>(time);
  note.data.l[1] = static_cast<long>(selection);
  note.data.l[2] = static_cast<long>(window);
  XSendEvent(x, DefaultRootWindow(x), False, StructureNotifyMask,
             reinterpret_cast<XEvent*>(&note));
  return true;
}

}  // namespace clipboard_manager
