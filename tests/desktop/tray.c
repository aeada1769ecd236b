// A classic system tray of the desktop tests' own: owns the tray selection
// _NET_SYSTEM_TRAY_S0, says so to the root window's listeners (a MANAGER
// client message), prints "tray", and prints "dock" each time an icon asks
// to be docked (the SYSTEM_TRAY_REQUEST_DOCK opcode). It embeds nothing.
//   tray
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window root = DefaultRootWindow(d);
  Window w = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  Atom selection = XInternAtom(d, "_NET_SYSTEM_TRAY_S0", False);
  Atom opcode = XInternAtom(d, "_NET_SYSTEM_TRAY_OPCODE", False);
  XSetSelectionOwner(d, selection, w, CurrentTime);
  if (XGetSelectionOwner(d, selection) != w) return 1;
  XClientMessageEvent note = {.type = ClientMessage, .window = root, .format = 32};
  note.message_type = XInternAtom(d, "MANAGER", False);
  note.data.l[0] = CurrentTime;
  note.data.l[1] = (long)selection;
  note.data.l[2] = (long)w;
  XSendEvent(d, root, False, StructureNotifyMask, (XEvent*)&note);
  XFlush(d);
  printf("tray\n");
  fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == ClientMessage && e.xclient.message_type == opcode && e.xclient.data.l[1] == 0) {
      printf("dock %lu\n", (unsigned long)e.xclient.data.l[2]);
      fflush(stdout);
    }
  }
}
