// A small text window for the desktop tests. It prints one line per thing
// that happens to it, and pastes like an editor (Ctrl+V) or, when started
// with the class of a terminal, like a terminal (Ctrl+Shift+V):
//   ready <window>        mapped
//   focus in | focus out  it gained or lost the keyboard focus
//   key <text>            a key that types text
//   pasting <chord>       a paste chord went down
//   paste <chord> <text>  the clipboard's text, read on a paste chord
// With --slow it waits 300 ms between a paste chord and reading the
// clipboard, the way a busy application can.
// Usage: receiver [--slow] [WM_CLASS class]   (default "Receiver")
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int slow = 0;

static void pasteFrom(Display* d, Window w, const char* chord) {
  printf("pasting %s\n", chord);
  if (slow) usleep(300 * 1000);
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
  int arg = 1;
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
  XSelectInput(d, w, KeyPressMask | FocusChangeMask | StructureNotifyMask);
  XMapRaised(d, w);
  XEvent e;
  for (;;) {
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
      if (isV && mods == ControlMask && !terminal) {
        pasteFrom(d, w, "ctrl+v");
      } else if (isV && mods == (ControlMask | ShiftMask) && terminal) {
        pasteFrom(d, w, "ctrl+shift+v");
      } else if (isV && (mods & ControlMask)) {
        printf("key wrong-chord\n");
      } else if (n > 0 && !(mods & (ControlMask | Mod1Mask | Mod4Mask))) {
        text[n] = 0;
        printf("key %s\n", text);
      }
    }
  }
}
