// The clipboard on the X CLIPBOARD selection: the display's side of the
// state machine in selection.h, which decides.
//
// When another application takes the selection (GTK's owner-change, from
// XFixes), the offered targets are fetched asynchronously; only when all
// have arrived is the copy reported, so it never waits on the owner. Our
// own writes are served for as long as we own the selection.
//
// When the selection is left without an owner, we take it over with the
// last copy, unless that was a secret or someone newer owns it. X times
// are milliseconds, so we look a few milliseconds after the event that
// reported it ownerless, and claim it with that event's time: anyone who
// took the selection before the look is seen, and anyone after it claimed
// at a later time, so the X server refuses our claim. We answer the
// clipboard-manager protocol (CLIPBOARD_MANAGER, SAVE_TARGETS) when no one
// else does: an application about to quit hears back once its content has
// been read. Neither counts as a copy.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "shell/linux/backend.h"
#include "shell/linux/clipboard_manager.h"
#include "shell/linux/parts.h"
#include "shell/linux/selection.h"

namespace {

GtkClipboard* clipboard = nullptr;  // reads and owner changes
GtkWidget* server = nullptr;        // owns the selection when we serve it
GtkWidget* manager = nullptr;       // owns CLIPBOARD_MANAGER when no one else did
bool managing = false;              // and still does
guint32 managerTime = 0;
std::atomic<int64_t> fetches{0};  // requests for what we serve
selection::State state;
std::vector<std::string> served;  // the targets we serve, by info number
// What we put on the primary selection for a paste that reads it there.
selection::Content primary;
std::vector<std::string> primaryServed;
// Requests to save the clipboard that wait for the read in progress.
std::vector<XSelectionRequestEvent> saves;

GdkAtom atom(const std::string& name) { return gdk_atom_intern(name.c_str(), FALSE); }

Atom xatom(const char* name) {
  return gdk_x11_get_xatom_by_name_for_display(gdk_display_get_default(), name);
}

Display* xdisplay() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

Window xidOf(GtkWidget* widget) { return GDK_WINDOW_XID(gtk_widget_get_window(widget)); }

std::string nameOf(GdkAtom a) {
  gchar* name = gdk_atom_name(a);
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

// A realized window of our own that no one sees, for owning selections.
GtkWidget* hiddenWindow() {
  GtkWidget* widget = gtk_invisible_new();
  gtk_widget_add_events(widget, GDK_PROPERTY_CHANGE_MASK);
  gtk_widget_realize(widget);
  return widget;
}

void serve(GtkWidget*, GtkSelectionData* data, guint info, guint, gpointer) {
  fetches++;
  bool isPrimary = gtk_selection_data_get_selection(data) == GDK_SELECTION_PRIMARY;
  const std::vector<std::string>& targets = isPrimary ? primaryServed : served;
  const selection::Content& content = isPrimary ? primary : state.snapshot;
  std::string bytes;
  if (info >= targets.size() || !selection::serve(content, targets[info], &bytes)) return;
  const std::string& target = targets[info];
  if (selection::textTarget(target))
    gtk_selection_data_set_text(data, bytes.data(), static_cast<gint>(bytes.size()));
  else
    gtk_selection_data_set(data, atom(target), 8, reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
}

// Claims the selection at `time`, offering the snapshot's forms (none: the
// clipboard is ours and empty). False when the X server refused the claim.
bool publish(guint32 time) {
  served = selection::targetsServed(state.snapshot);
  gtk_selection_clear_targets(server, GDK_SELECTION_CLIPBOARD);
  for (guint i = 0; i < served.size(); i++)
    gtk_selection_add_target(server, GDK_SELECTION_CLIPBOARD, atom(served[i]), i);
  return gtk_selection_owner_set_for_display(gdk_display_get_default(), server,
                                             GDK_SELECTION_CLIPBOARD, time);
}

void answerSave(const XSelectionRequestEvent& request) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);  // the requestor may be gone
  Atom property = None;
  if (selection::saves(state)) {
    property = clipboard_manager::replyProperty(request);
    XChangeProperty(request.display, request.requestor, property, xatom("NULL"), 32,
                    PropModeReplace, nullptr, 0);
  }
  clipboard_manager::reply(request.display, request, property);
  gdk_x11_display_error_trap_pop_ignored(display);
}

// What is there now, as a copy for the native half.
platform::Copy copyOfSnapshot(bool ours) {
  platform::Copy copy;
  for (const auto& [type, bytes] : state.snapshot.forms) copy.forms.push_back({type, bytes});
  copy.concealed = state.snapshot.concealed;
  copy.ours = ours;
  return copy;
}

void fetched(GtkClipboard*, GtkSelectionData* data, gpointer gen);
void gotTargets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer gen);
gboolean readExpired(gpointer gen);
gboolean lookLater(gpointer data);

struct TakeOver {
  uint64_t generation;  // nothing happened to the clipboard since, if still current
  guint32 time;
};

// Does what the state machine decided; `time` is the event's, for a look
// whether to take over.
void follow(const selection::Next& next, guint32 time = 0) {
  gpointer gen = GSIZE_TO_POINTER(static_cast<gsize>(state.generation));
  if (next.askTargets) {
    gtk_clipboard_request_targets(clipboard, gotTargets, gen);
    g_timeout_add(selection::kReadDeadlineMs, readExpired, gen);
  }
  if (!next.fetch.empty())
    gtk_clipboard_request_contents(clipboard, atom(next.fetch), fetched, gen);
  if (next.late)
    std::fputs("Vantory: the clipboard's owner did not answer in time; that copy is skipped.\n",
               stderr);
  if (next.answerSaves) {
    std::vector<XSelectionRequestEvent> waiting;
    waiting.swap(saves);
    for (const XSelectionRequestEvent& request : waiting) answerSave(request);
  }
  if (next.report || next.reportOurs) platform::copied(copyOfSnapshot(next.reportOurs));
  if (next.lookLater)
    g_timeout_add(selection::kTakeOverDelayMs, lookLater, new TakeOver{state.generation, time});
}

uint64_t generationOf(gpointer gen) { return GPOINTER_TO_SIZE(gen); }

void fetched(GtkClipboard*, GtkSelectionData* data, gpointer gen) {
  std::string bytes;
  bool ok = gtk_selection_data_get_length(data) >= 0;
  std::string target = state.toFetch.empty() ? "" : state.toFetch.front().target;
  if (ok && selection::legacyTextTarget(target)) {
    guchar* text = gtk_selection_data_get_text(data);
    ok = text != nullptr;
    if (text) bytes = reinterpret_cast<char*>(text);
    g_free(text);
  } else if (ok) {
    const guchar* raw = gtk_selection_data_get_data(data);
    bytes.assign(reinterpret_cast<const char*>(raw),
                 static_cast<size_t>(gtk_selection_data_get_length(data)));
  }
  follow(selection::fetched(&state, generationOf(gen), ok, bytes));
}

void gotTargets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer gen) {
  std::vector<std::string> offered;
  for (gint i = 0; i < n; i++) offered.push_back(nameOf(atoms[i]));
  follow(selection::targetsOffered(&state, generationOf(gen), offered));
}

gboolean readExpired(gpointer gen) {
  follow(selection::deadline(&state, generationOf(gen)));
  return G_SOURCE_REMOVE;
}

// The selection was left without an owner: keep the last copy pasteable,
// unless someone owns it again by now.
gboolean lookLater(gpointer data) {
  std::unique_ptr<TakeOver> pending(static_cast<TakeOver*>(data));
  if (selection::takeOverDue(state, pending->generation) &&
      XGetSelectionOwner(xdisplay(), xatom("CLIPBOARD")) == None)
    publish(pending->time);
  return G_SOURCE_REMOVE;
}

void ownerChanged(GtkClipboard*, GdkEvent* event, gpointer) {
  GdkWindow* window = event->owner_change.owner;
  selection::Owner owner = !window ? selection::Owner::kNone
                           : gdk_window_get_window_type(window) == GDK_WINDOW_FOREIGN
                               ? selection::Owner::kOther
                               : selection::Owner::kOurs;
  follow(selection::ownerChanged(&state, owner), event->owner_change.time);
}

// Conversions of CLIPBOARD_MANAGER while we own it. A request to save the
// clipboard is answered once the read of its owner's content is over.
GdkFilterReturn managerEvent(GdkXEvent* raw, GdkEvent*, gpointer) {
  XEvent* event = static_cast<XEvent*>(raw);
  Atom selection = xatom("CLIPBOARD_MANAGER");
  if (event->type == SelectionClear && event->xselectionclear.selection == selection) {
    managing = false;  // another manager took over
    return GDK_FILTER_REMOVE;
  }
  if (event->type != SelectionRequest || event->xselectionrequest.selection != selection)
    return GDK_FILTER_CONTINUE;
  const XSelectionRequestEvent& request = event->xselectionrequest;
  if (request.target == xatom("SAVE_TARGETS")) {
    if (selection::saveWaits(state))
      saves.push_back(request);
    else
      answerSave(request);
    return GDK_FILTER_REMOVE;
  }
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  clipboard_manager::answerQuery(request.display, request, managerTime);
  gdk_x11_display_error_trap_pop_ignored(display);
  return GDK_FILTER_REMOVE;
}

// Becomes the clipboard manager when none runs, and says so to the root
// window's listeners (a MANAGER client message).
void claimManager() {
  Display* x = xdisplay();
  Atom selection = xatom("CLIPBOARD_MANAGER");
  if (XGetSelectionOwner(x, selection) != None) return;
  manager = hiddenWindow();
  managerTime = gdk_x11_get_server_time(gtk_widget_get_window(manager));
  gdk_window_add_filter(gtk_widget_get_window(manager), managerEvent, nullptr);
  managing = clipboard_manager::claim(x, xidOf(manager), managerTime);
}

class X11Clipboard : public platform::Clipboard {
 public:
  void watch() override {
    if (clipboard) return;
    clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    server = hiddenWindow();
    g_signal_connect(server, "selection-get", G_CALLBACK(serve), nullptr);
    g_signal_connect(clipboard, "owner-change", G_CALLBACK(ownerChanged), nullptr);
    claimManager();
  }

  void write(const std::vector<platform::Form>& forms) override {
    watch();
    selection::Content content;
    for (const platform::Form& form : forms) content.forms[form.type] = form.bytes;
    follow(selection::wrote(&state, content));
    publish(gdk_x11_get_server_time(gtk_widget_get_window(server)));
  }
};

gboolean stored(GtkWidget*, GdkEventSelection* event, gpointer loop) {
  if (event->selection == atom("CLIPBOARD_MANAGER")) g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return FALSE;
}

guint storeDeadline = 0;

gboolean storeExpired(gpointer loop) {
  storeDeadline = 0;
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

namespace desktop {

platform::Clipboard* newClipboard() { return new X11Clipboard; }

void offerPrimary() {
  if (!server) return;
  primary = state.snapshot;
  primaryServed = selection::targetsServed(primary);
  gtk_selection_clear_targets(server, GDK_SELECTION_PRIMARY);
  for (guint i = 0; i < primaryServed.size(); i++)
    gtk_selection_add_target(server, GDK_SELECTION_PRIMARY, atom(primaryServed[i]), i);
  gtk_selection_owner_set_for_display(gdk_display_get_default(), server, GDK_SELECTION_PRIMARY,
                                      gdk_x11_get_server_time(gtk_widget_get_window(server)));
}

int64_t clipboardFetches() { return fetches; }

// Asks the running clipboard manager to save what we serve (SAVE_TARGETS,
// naming our targets) and serves its reads until it answers, for at most a
// few seconds.
void handOverClipboard() {
  if (!server || managing || served.empty()) return;
  Display* x = xdisplay();
  if (XGetSelectionOwner(x, xatom("CLIPBOARD")) != xidOf(server)) return;
  if (XGetSelectionOwner(x, xatom("CLIPBOARD_MANAGER")) == None) return;
  std::vector<GdkAtom> targets;
  for (const std::string& target : served) targets.push_back(atom(target));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  gulong answered = g_signal_connect(server, "selection-notify-event", G_CALLBACK(stored), loop);
  storeDeadline = g_timeout_add(selection::kStoreDeadlineMs, storeExpired, loop);
  GdkWindow* window = gtk_widget_get_window(server);
  gdk_display_store_clipboard(gdk_display_get_default(), window, gdk_x11_get_server_time(window),
                              targets.data(), static_cast<gint>(targets.size()));
  g_main_loop_run(loop);
  if (storeDeadline) g_source_remove(storeDeadline);
  g_signal_handler_disconnect(server, answered);
  g_main_loop_unref(loop);
}

}  // namespace desktop
