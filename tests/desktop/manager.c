// A clipboard manager of the desktop tests' own. It owns CLIPBOARD_MANAGER
// and prints "managing". Asked to save the clipboard (a conversion to
// SAVE_TARGETS), it reads the CLIPBOARD's UTF8_STRING from its owner, prints
// "saved TEXT" and answers; once the CLIPBOARD has no owner it takes it and
// serves that text, and prints "serving". It knows no text any other way.
//   manager
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>

#include "xtext.h"

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  Atom saveTargets = XInternAtom(d, "SAVE_TARGETS", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom saved = XInternAtom(d, "VANTORY_TEST_SAVED", False);
  XSetSelectionOwner(d, manager, w, CurrentTime);
  if (XGetSelectionOwner(d, manager) != w) return 1;
  printf("managing\n");
  fflush(stdout);

  XSelectionRequestEvent pending = {0};  // the request to save, while the text is read
  char* text = NULL;
  int serving = 0;
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == SelectionRequest && e.xselectionrequest.selection == clipboard) {
        answerText(d, &e.xselectionrequest, text ? text : "");
      } else if (e.type == SelectionRequest) {
        if (e.xselectionrequest.target == saveTargets && !pending.requestor) {
          pending = e.xselectionrequest;
          XConvertSelection(d, clipboard, utf8, saved, w, pending.time);
        } else {
          XSelectionEvent n = {.type = SelectionNotify};
          n.requestor = e.xselectionrequest.requestor;
          n.selection = e.xselectionrequest.selection;
          n.target = e.xselectionrequest.target;
          n.time = e.xselectionrequest.time;
          XSendEvent(d, n.requestor, False, NoEventMask, (XEvent*)&n);
        }
      } else if (e.type == SelectionNotify && e.xselection.selection == clipboard &&
                 pending.requestor) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = NULL;
        if (e.xselection.property != None &&
            XGetWindowProperty(d, w, saved, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                               &n, &after, &data) == Success && data) {
          free(text);
          text = malloc(n + 1);
          memcpy(text, data, n);
          text[n] = 0;
          printf("saved %s\n", text);
          fflush(stdout);
        }
        if (data) XFree(data);
        XSelectionEvent reply = {.type = SelectionNotify};
        reply.requestor = pending.requestor;
        reply.selection = manager;
        reply.target = saveTargets;
        reply.time = pending.time;
        reply.property = text ? pending.property : None;
        XSendEvent(d, reply.requestor, False, NoEventMask, (XEvent*)&reply);
        XFlush(d);
        pending.requestor = 0;
      }
    }
    if (text && !serving && XGetSelectionOwner(d, clipboard) == None) {
      XSetSelectionOwner(d, clipboard, w, CurrentTime);
      serving = XGetSelectionOwner(d, clipboard) == w;
      if (serving) printf("serving\n");
      fflush(stdout);
    }
    struct pollfd fd = {ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, 20);
  }
}
