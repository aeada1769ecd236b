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
//
// The primary selection (what the user selected last) is read by the same
// state machine once it has settled, and reported as a selection; the core
// decides whether to keep it.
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

// A selection we read: the clipboard, or the primary selection (what the
// user selected last), each with its own state machine.
struct Watched {
  GtkClipboard* clipboard = nullptr;  // reads and owner changes
  selection::State state;
  bool primary = false;
};
Watched clip;
Watched selected{nullptr, {}, true};
GtkWidget* server = nullptr;        // owns the selection when we serve it
GtkWidget* manager = nullptr;       // owns CLIPBOARD_MANAGER when no one else did
bool managing = false;              // and still does
guint32 managerTime = 0;
std::atomic<int64_t> fetches{0};  // requests for what we serve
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
  const selection::Content& content = isPrimary ? primary : clip.state.snapshot;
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
  served = selection::targetsServed(clip.state.snapshot);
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
  if (selection::saves(clip.state)) {
    property = clipboard_manager::replyProperty(request);
    XChangeProperty(request.display, request.requestor, property, xatom("NULL"), 32,
                    PropModeReplace, nullptr, 0);
  }
  clipboard_manager::reply(request.display, request, property);
  gdk_x11_display_error_trap_pop_ignored(display);
}

// What a watched selection holds now, as a copy for the native half.
platform::Copy copyOf(const Watched& watched, bool ours) {
  platform::Copy copy;
  for (const auto& [type, bytes] : watched.state.snapshot.forms)
    copy.forms.push_back({type, bytes});
  copy.concealed = watched.state.snapshot.concealed;
  copy.ours = ours;
  copy.selected = watched.primary;
  return copy;
}

void fetched(GtkClipboard*, GtkSelectionData* data, gpointer request);
void gotTargets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer request);
gboolean readExpired(gpointer request);
gboolean lookLater(gpointer data);

// One answer awaited from a selection's owner, for a generation of its
// state: nothing happened to that selection since, if still current.
struct Request {
  Watched* watched;
  uint64_t generation;
  guint32 time = 0;  // the event's, for a take-over
};

// Does what the state machine of a watched selection decided; `time` is
// the event's, for a look whether to take the clipboard over.
void follow(Watched& watched, const selection::Next& next, guint32 time = 0) {
  uint64_t generation = watched.state.generation;
  if (next.askTargets) {
    gtk_clipboard_request_targets(watched.clipboard, gotTargets, new Request{&watched, generation});
    g_timeout_add(selection::kReadDeadlineMs, readExpired, new Request{&watched, generation});
  }
  if (!next.fetch.empty())
    gtk_clipboard_request_contents(watched.clipboard, atom(next.fetch), fetched,
                                   new Request{&watched, generation});
  if (next.late)
    std::fputs("Vantory: the clipboard's owner did not answer in time; that copy is skipped.\n",
               stderr);
  if (next.report || next.reportOurs) platform::copied(copyOf(watched, next.reportOurs));
  // The clipboard-manager protocol and the take-over are the clipboard's.
  if (watched.primary) return;
  if (next.answerSaves) {
    std::vector<XSelectionRequestEvent> waiting;
    waiting.swap(saves);
    for (const XSelectionRequestEvent& request : waiting) answerSave(request);
  }
  if (next.lookLater)
    g_timeout_add(selection::kTakeOverDelayMs, lookLater, new Request{&watched, generation, time});
}

void fetched(GtkClipboard*, GtkSelectionData* data, gpointer raw) {
  std::unique_ptr<Request> request(static_cast<Request*>(raw));
  selection::State& state = request->watched->state;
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
  follow(*request->watched, selection::fetched(&state, request->generation, ok, bytes));
}

void gotTargets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer raw) {
  std::unique_ptr<Request> request(static_cast<Request*>(raw));
  std::vector<std::string> offered;
  for (gint i = 0; i < n; i++) offered.push_back(nameOf(atoms[i]));
  follow(*request->watched,
         selection::targetsOffered(&request->watched->state, request->generation, offered));
}

gboolean readExpired(gpointer raw) {
  std::unique_ptr<Request> request(static_cast<Request*>(raw));
  follow(*request->watched, selection::deadline(&request->watched->state, request->generation));
  return G_SOURCE_REMOVE;
}

// The clipboard was left without an owner: keep the last copy pasteable,
// unless someone owns it again by now.
gboolean lookLater(gpointer raw) {
  std::unique_ptr<Request> request(static_cast<Request*>(raw));
  if (selection::takeOverDue(clip.state, request->generation) &&
      XGetSelectionOwner(xdisplay(), xatom("CLIPBOARD")) == None)
    publish(request->time);
  return G_SOURCE_REMOVE;
}

selection::Owner ownerOf(GdkEvent* event) {
  GdkWindow* window = event->owner_change.owner;
  return !window ? selection::Owner::kNone
         : gdk_window_get_window_type(window) == GDK_WINDOW_FOREIGN ? selection::Owner::kOther
                                                                      : selection::Owner::kOurs;
}

void ownerChanged(GtkClipboard*, GdkEvent* event, gpointer) {
  follow(clip, selection::ownerChanged(&clip.state, ownerOf(event)), event->owner_change.time);
}

// The primary selection changes with every stretch of a drag; it is read
// once it settled (selection::settled), looked at every kSettleLookMs.
guint settling = 0;     // the look's timer while a new selection settles
gint64 changedAt = 0;   // when it last changed, monotonic microseconds
bool heldSince = false;  // a mouse button was held since

bool buttonHeld() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return false;
  GdkModifierType mask = static_cast<GdkModifierType>(0);
  gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &mask);
  return (mask & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
}

gboolean lookAtSelection(gpointer) {
  bool held = buttonHeld();
  unsigned quiet = static_cast<unsigned>((g_get_monotonic_time() - changedAt) / 1000);
  if (!selection::settled(heldSince, held, quiet)) {
    heldSince = heldSince || held;
    return G_SOURCE_CONTINUE;
  }
  settling = 0;
  follow(selected, selection::ownerChanged(&selected.state, selection::Owner::kOther));
  return G_SOURCE_REMOVE;
}

void selectionChanged(GtkClipboard*, GdkEvent* event, gpointer) {
  if (ownerOf(event) != selection::Owner::kOther) {
    // Ours (a paste that reads it there) or no one's: nothing to read.
    if (settling) g_source_remove(settling);
    settling = 0;
    return;
  }
  changedAt = g_get_monotonic_time();
  heldSince = buttonHeld();
  if (!settling) settling = g_timeout_add(selection::kSettleLookMs, lookAtSelection, nullptr);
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
    if (selection::saveWaits(clip.state))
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
    if (clip.clipboard) return;
    clip.clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    selected.clipboard = gtk_clipboard_get(GDK_SELECTION_PRIMARY);
    server = hiddenWindow();
    g_signal_connect(server, "selection-get", G_CALLBACK(serve), nullptr);
    g_signal_connect(clip.clipboard, "owner-change", G_CALLBACK(ownerChanged), nullptr);
    g_signal_connect(selected.clipboard, "owner-change", G_CALLBACK(selectionChanged), nullptr);
    claimManager();
  }

  void write(const std::vector<platform::Form>& forms) override {
    watch();
    selection::Content content;
    for (const platform::Form& form : forms) content.forms[form.type] = form.bytes;
    follow(clip, selection::wrote(&clip.state, content));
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
  primary = clip.state.snapshot;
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
