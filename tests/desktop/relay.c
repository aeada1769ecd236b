// A chain of clipboard owners for the desktop tests. Copy N of the chain is
// the text "PREFIX N", owned by an X connection of its own. On each line read
// from standard input, the owner of the current copy gives the CLIPBOARD up
// and ends its connection, and the next one takes the selection at once:
// before anyone who saw it ownerless can answer. Prints "owned N" when copy
// N is owned and "lost N" if someone else took it while it was current;
// ends after the last copy's turn.
//   relay PREFIX COUNT
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "xtext.h"

static Display* conn[64];
static Window win[64];
static char text[64][256];

static void own(int i) {
  XSetSelectionOwner(conn[i], XInternAtom(conn[i], "CLIPBOARD", False), win[i], CurrentTime);
  XSync(conn[i], False);
  printf("owned %d\n", i);
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  int count = atoi(argv[2]);
  if (count < 1 || count > 64) return 2;
  for (int i = 0; i < count; i++) {
    conn[i] = XOpenDisplay(NULL);
    if (!conn[i]) return 1;
    win[i] = XCreateSimpleWindow(conn[i], DefaultRootWindow(conn[i]), 0, 0, 1, 1, 0, 0, 0);
    snprintf(text[i], sizeof text[i], "%s %d", argv[1], i);
  }
  int current = 0;
  own(current);
  for (;;) {
    struct pollfd fds[2] = {{ConnectionNumber(conn[current]), POLLIN, 0}, {0, POLLIN, 0}};
    while (XPending(conn[current])) {
      XEvent e;
      XNextEvent(conn[current], &e);
      if (e.type == SelectionRequest) answerText(conn[current], &e.xselectionrequest, text[current]);
      if (e.type == SelectionClear) {
        printf("lost %d\n", current);
        fflush(stdout);
      }
    }
    if (poll(fds, 2, -1) < 0) return 1;
    if (!(fds[1].revents & (POLLIN | POLLHUP))) continue;
    char line[16];
    if (read(0, line, sizeof line) <= 0 || current + 1 == count) return 0;
    Display* d = conn[current];
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), None, CurrentTime);
    XSync(d, False);
    XCloseDisplay(d);
    own(++current);
  }
}
