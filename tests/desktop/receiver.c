// A small text window for the desktop tests. It prints one line per thing
// that happens to it, and pastes like an editor (Ctrl+V) or, when started
// with the class of a terminal, like a terminal (Ctrl+Shift+V):
//   ready <window>        mapped
//   focus in | focus out  it gained or lost the keyboard focus
//   key <text>            a key that types text
//   pasting <chord>       a paste chord went down
//   paste <chord> <text>  the clipboard's text, read on a paste chord
//   ctrl up               a Control key was released
// With --slow it reads the clipboard 300 ms after a paste chord (serving
// its other events meanwhile), the way a busy application can.
// Usage: receiver [--slow] [WM_CLASS class]   (default "Receiver")
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Waits up to `seconds` for an event; 0 when none came.
static int eventWithin(Display* d, double seconds) {
  if (XPending(d)) return 1;
  if (seconds <= 0) return 0;
  fd_set fds;
  FD_ZERO(&fds);
  FD_SET(ConnectionNumber(d), &fds);
  struct timeval tv = {(time_t)seconds, (suseconds_t)((seconds - (time_t)seconds) * 1e6)};
  return select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &tv) > 0 && XPending(d);
}

static void pasteFrom(Display* d, Window w, const char* chord) {
  Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  Atom prop = XInternAtom(d, "RECEIVER_PASTE", False);
  XConvertSelection(d, clipboard, utf8, prop, w, CurrentTime);
  XEvent e;
  do XNextEvent(d, &e);
  while (e.type != SelectionNotify);
  if (e.xselection.property == None) {
    printf("paste %s \n", chord);
    return;
  }
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = NULL;
  XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &n, &after,
                     &data);
  printf("paste %s %.*s\n", chord, (int)n, data ? (const char*)data : "");
  if (data) XFree(data);
}

int main(int argc, char** argv) {
  int arg = 1, slow = 0;
  if (argc > arg && !strcmp(argv[arg], "--slow")) {
    slow = 1;
    arg++;
  }
  const char* cls = argc > arg ? argv[arg] : "Receiver";
  int terminal = argc > arg;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  setvbuf(stdout, NULL, _IOLBF, 0);
  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 100, 400, 200, 0, 0, 0xffffff);
  XClassHint hint = {(char*)"receiver", (char*)cls};
  XSetClassHint(d, w, &hint);
  XStoreName(d, w, "Receiver");
  XSelectInput(d, w, KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask);
  XMapRaised(d, w);
  XEvent e;
  const char* pending = NULL;  // a chord whose read is due at `due`
  double due = 0;
  for (;;) {
    if (pending && !eventWithin(d, due - now())) {
      pasteFrom(d, w, pending);
      pending = NULL;
      continue;
    }
    XNextEvent(d, &e);
    if (e.type == MapNotify) {
      printf("ready %lu\n", (unsigned long)w);
    } else if (e.type == FocusIn && e.xfocus.mode == NotifyNormal) {
      printf("focus in\n");
    } else if (e.type == FocusOut && e.xfocus.mode == NotifyNormal) {
      printf("focus out\n");
    } else if (e.type == KeyPress) {
      char text[32];
      KeySym sym;
      int n = XLookupString(&e.xkey, text, sizeof text - 1, &sym, NULL);
      unsigned mods = e.xkey.state & (ShiftMask | ControlMask | Mod1Mask | Mod4Mask);
      int isV = sym == XK_v || sym == XK_V;
      const char* chord = NULL;
      if (isV && mods == ControlMask && !terminal) chord = "ctrl+v";
      if (isV && mods == (ControlMask | ShiftMask) && terminal) chord = "ctrl+shift+v";
      if (chord) {
        if (pending) pasteFrom(d, w, pending);
        printf("pasting %s\n", chord);
        pending = NULL;
        if (!slow) {
          pasteFrom(d, w, chord);
        } else {
          pending = chord;
          due = now() + 0.3;
        }
      } else if (isV && (mods & ControlMask)) {
        printf("key wrong-chord\n");
      } else if (n > 0 && !(mods & (ControlMask | Mod1Mask | Mod4Mask))) {
        text[n] = 0;
        printf("key %s\n", text);
      }
    } else if (e.type == KeyRelease) {
      KeySym sym = XLookupKeysym(&e.xkey, 0);
      if (sym == XK_Control_L || sym == XK_Control_R) printf("ctrl up\n");
    }
  }
}
