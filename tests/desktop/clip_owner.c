// A copying application for the desktop tests: optionally shows a window of
// the given class and waits until it is active, then owns the CLIPBOARD with
// the given targets, each served from a file, prints "ready" and the time
// it owned the selection (CLOCK_MONOTONIC, nanoseconds), and runs until
// it loses the selection or is killed. With --store it quits at once as a
// GTK application does: it hands its clipboard to the clipboard manager
// (gtk_clipboard_store), prints "stored" and ends.
//   clip_owner [--window CLASS] [--store] TARGET FILE [TARGET FILE ...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static char** contents;
static gsize* lengths;
static int count;

static void serve(GtkClipboard* c, GtkSelectionData* data, guint info, gpointer unused) {
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, (guchar*)contents[info],
                         (gint)lengths[info]);
}

static void lost(GtkClipboard* c, gpointer unused) { exit(0); }

static GtkTargetEntry* entries;
static int store;

static void own(void) {
  GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  gtk_clipboard_set_with_data(clipboard, entries, count, serve, lost, NULL);
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  printf("ready %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
  fflush(stdout);
  if (!store) return;
  gtk_clipboard_set_can_store(clipboard, NULL, 0);
  gtk_clipboard_store(clipboard);
  printf("stored\n");
  fflush(stdout);
  exit(0);
}

// Owns the clipboard once the window manager names our window the active
// one (_NET_ACTIVE_WINDOW), polled.
static gboolean whenActive(gpointer window) {
  Display* display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  Window active = None;
  if (XGetWindowProperty(display, DefaultRootWindow(display),
                         XInternAtom(display, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                         &type, &format, &count, &after, &data) == Success &&
      data && count == 1)
    active = *(unsigned long*)data;
  if (data) XFree(data);
  if (active != gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window)))) {
    gtk_window_present(GTK_WINDOW(window));
    return G_SOURCE_CONTINUE;
  }
  own();
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  int first = 1;
  const char* windowClass = NULL;
  if (argc > 2 && strcmp(argv[1], "--window") == 0) {
    windowClass = argv[2];
    first = 3;
    g_set_prgname(windowClass);
  }
  if (argc > first && strcmp(argv[first], "--store") == 0) {
    store = 1;
    first++;
  }
  gtk_init(NULL, NULL);
  count = (argc - first) / 2;
  entries = calloc(count, sizeof *entries);
  contents = calloc(count, sizeof *contents);
  lengths = calloc(count, sizeof *lengths);
  for (int i = 0; i < count; i++) {
    entries[i].target = argv[first + 2 * i];
    entries[i].info = i;
    if (!g_file_get_contents(argv[first + 2 * i + 1], &contents[i], &lengths[i], NULL)) return 2;
  }
  if (windowClass) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), windowClass);
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
    g_timeout_add(20, whenActive, window);
  } else {
    own();
  }
  gtk_main();
  return 0;
}
