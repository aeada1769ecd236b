/* The desktop tests' GTK window in a Wayland session, under the
 * application id given. It prints "focus" when it gets the keyboard.
 *   wl_window APP_ID paste
 *     a text view that prints "got " and its text, as JSON, at each change
 *   wl_window APP_ID copy [--quit] TYPE FILE [TYPE FILE ...]
 *     once it has the focus (a Wayland copy needs it) owns the clipboard
 *     with those types, each served from a file, prints "copied", and with
 *     --quit ends at once, its copy going with it */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static char** contents;
static gsize* lengths;
static GtkTargetEntry* entries;
static int count, quit, copied;

static void serve(GtkClipboard* c, GtkSelectionData* data, guint info, gpointer unused) {
  gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, (guchar*)contents[info],
                         (gint)lengths[info]);
}

static gboolean end(gpointer unused) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

static gboolean focused(GtkWidget* window, GdkEvent* event, gpointer unused) {
  printf("focus\n");
  fflush(stdout);
  if (count > 0 && !copied) {
    copied = 1;
    gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), entries, count, serve,
                                NULL, NULL);
    printf("copied\n");
    fflush(stdout);
    if (quit) g_idle_add(end, NULL);
  }
  return FALSE;
}

static void changed(GtkTextBuffer* buffer, gpointer unused) {
  GtkTextIter start, stop;
  gtk_text_buffer_get_bounds(buffer, &start, &stop);
  char* text = gtk_text_buffer_get_text(buffer, &start, &stop, FALSE);
  GString* json = g_string_new("\"");
  for (const char* c = text; *c; c++) {
    if (*c == '"' || *c == '\\')
      g_string_append_printf(json, "\\%c", *c);
    else if ((unsigned char)*c < 0x20)
      g_string_append_printf(json, "\\u%04x", *c);
    else
      g_string_append_c(json, *c);
  }
  g_string_append_c(json, '"');
  printf("got %s\n", json->str);
  fflush(stdout);
  g_string_free(json, TRUE);
  g_free(text);
}

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  g_set_prgname(argv[1]);
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(focused), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  if (!strcmp(argv[2], "paste")) {
    GtkWidget* view = gtk_text_view_new();
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "changed", G_CALLBACK(changed),
                     NULL);
    gtk_widget_grab_focus(view);
  } else {
    int first = 3;
    if (argc > 3 && !strcmp(argv[3], "--quit")) quit = 1, first = 4;
    count = (argc - first) / 2;
    contents = g_new0(char*, count);
    lengths = g_new0(gsize, count);
    entries = g_new0(GtkTargetEntry, count);
    for (int i = 0; i < count; i++) {
      entries[i].target = argv[first + 2 * i];
      entries[i].info = i;
      if (!g_file_get_contents(argv[first + 2 * i + 1], &contents[i], &lengths[i], NULL)) return 1;
    }
    gtk_container_add(GTK_CONTAINER(window), gtk_label_new("copying"));
  }
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
