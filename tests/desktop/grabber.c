// Holds a global shortcut the way another program would, for the desktop
// tests: grabs the key on the root window and prints "grabbed" (or
// "refused"), then waits to be ended.
// Usage: grabber KEYSYM [shift] [control] [alt] [super]
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int refused = 0;
static int onError(Display* d, XErrorEvent* e) {
  refused = 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  unsigned mods = 0;
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "shift")) mods |= ShiftMask;
    if (!strcmp(argv[i], "control")) mods |= ControlMask;
    if (!strcmp(argv[i], "alt")) mods |= Mod1Mask;
    if (!strcmp(argv[i], "super")) mods |= Mod4Mask;
  }
  KeyCode code = XKeysymToKeycode(d, XStringToKeysym(argv[1]));
  XSetErrorHandler(onError);
  XGrabKey(d, code, mods, DefaultRootWindow(d), True, GrabModeAsync, GrabModeAsync);
  XSync(d, False);
  printf(refused ? "refused\n" : "grabbed\n");
  fflush(stdout);
  for (;;) pause();
}
