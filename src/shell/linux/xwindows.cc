/*
 * Reads which top-level window the window manager treats as active, asks it to activate another,
 * and reads a window's WM_CLASS hint. active and activate both use _NET_ACTIVE_WINDOW: one reads
 * it from the root window, the other asks the window manager to change it.
 */
#include "shell/linux/xwindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace xwindows {

Window active(Display* display) {
  Atom prop = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Window window = 0;
  // Asks for one 32-bit item of type Window at offset 0; no property, another type or no data
  // leaves window at 0.
  if (XGetWindowProperty(display, DefaultRootWindow(display), prop, 0, 1, False, XA_WINDOW, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32)
    window = *reinterpret_cast<Window*>(data);
  if (data != nullptr) XFree(data);
  return window;
}

void classOf(Display* display, Window window, std::string* cls, std::string* instance) {
  cls->clear();
  instance->clear();
  if (window == 0) return;
  XClassHint hint = {nullptr, nullptr};
  if (XGetClassHint(display, window, &hint) == 0) return;
  if (hint.res_class != nullptr) *cls = hint.res_class;
  if (hint.res_name != nullptr) *instance = hint.res_name;
  XFree(hint.res_class);
  XFree(hint.res_name);
}

void activate(Display* display, Window window) {
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 2;  // the request comes from a pager
  e.xclient.data.l[1] = CurrentTime;
  // Sent to the root window with the substructure masks, so the window manager gets it rather than
  // the target window.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
}

}  // namespace xwindows
