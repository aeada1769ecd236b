// The pasteboard on the X CLIPBOARD selection.
//
// When another application takes the selection (GTK's owner-change, from
// XFixes), the offered targets are fetched asynchronously into a snapshot;
// only when all have arrived does the change count move and the shell hear
// of it, so its synchronous reads read the snapshot and never wait on the
// owner. An owner that does not answer in time loses its copy, and answers
// of an older copy are dropped. Our own writes move the count at once and
// are served for as long as we own the selection.
//
// When the selection is left without an owner, we take it over with the
// last content read, unless that was concealed or someone newer owns it.
// X times are milliseconds, so we look a few milliseconds after the event
// that reported it ownerless, and claim it with that event's time: anyone
// who took the selection before the look is seen, and anyone after it
// claimed at a later time, so the X server refuses our claim. We answer
// the clipboard-manager protocol (CLIPBOARD_MANAGER, SAVE_TARGETS) when no
// one else does: an application about to quit hears back once its content
// has been read. Neither counts as a copy.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

#include "shell/linux/backend.h"
#include "shell/linux/parts.h"
#include "shell/linux/targets.h"
#include "shell/picture.h"

namespace {

const guint kReadDeadlineMs = 1000;
const guint kStoreDeadlineMs = 3000;
const guint kTakeOverDelayMs = 10;
const char* const kConcealedMarker = "org.nspasteboard.ConcealedType";

// The content of the clipboard as we know it: forms by pasteboard type
// (file URLs apart), and whether it is a secret.
struct Content {
  std::map<std::string, std::string> forms;
  std::vector<std::string> files;
  bool concealed = false;
  bool empty() const { return forms.empty() && files.empty(); }
};

GtkClipboard* clipboard = nullptr;  // reads and owner changes
GtkWidget* server = nullptr;        // owns the selection when we serve it
GtkWidget* manager = nullptr;       // owns CLIPBOARD_MANAGER when no one else did
bool managing = false;              // and still does
guint32 managerTime = 0;
guint32 writeTime = 0;              // server time of our last write
int64_t count = 0;
std::atomic<int64_t> fetches{0};  // requests for what we serve
Content snapshot;
bool current = false;  // the snapshot holds what the selection's owner offers
std::function<void()> changed;

// The read in progress: its generation, what is left to fetch, what came.
uint64_t generation = 0;
bool reading = false;
std::vector<std::pair<std::string, std::string>> toFetch;  // type, target
Content incoming;

// Requests to save the clipboard that wait for the read in progress.
std::vector<XSelectionRequestEvent> saves;

// What we serve: target by info number.
std::vector<std::pair<std::string, std::string>> served;  // type, target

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
  if (info >= served.size()) return;
  const auto& [type, target] = served[info];
  if (type == platform::kFileURL) {
    std::string form = target == desktop::kGnomeFilesTarget ? desktop::gnomeFilesOf(snapshot.files)
                                                            : desktop::uriListOf(snapshot.files);
    gtk_selection_data_set(data, atom(target), 8, reinterpret_cast<const guchar*>(form.data()),
                           static_cast<gint>(form.size()));
    return;
  }
  auto found = snapshot.forms.find(type);
  if (found == snapshot.forms.end()) return;
  const std::string& bytes = found->second;
  if (desktop::legacyTextTarget(target) || target == "UTF8_STRING")
    gtk_selection_data_set_text(data, bytes.data(), static_cast<gint>(bytes.size()));
  else
    gtk_selection_data_set(data, atom(target), 8, reinterpret_cast<const guchar*>(bytes.data()),
                           static_cast<gint>(bytes.size()));
}

// Offers the snapshot's forms on the selection, claimed at `time`. False
// when there is nothing to offer or the X server refused the claim.
bool publish(guint32 time) {
  served.clear();
  for (const std::string& type : desktop::readableTypes()) {
    bool have = type == platform::kFileURL ? !snapshot.files.empty() : snapshot.forms.count(type);
    if (!have) continue;
    for (const std::string& target : desktop::targetsOf(type)) served.push_back({type, target});
    if (type == platform::kFileURL) served.push_back({type, desktop::kGnomeFilesTarget});
  }
  if (served.empty()) return false;
  gtk_selection_clear_targets(server, GDK_SELECTION_CLIPBOARD);
  for (guint i = 0; i < served.size(); i++)
    gtk_selection_add_target(server, GDK_SELECTION_CLIPBOARD, atom(served[i].second), i);
  return gtk_selection_owner_set_for_display(gdk_display_get_default(), server,
                                             GDK_SELECTION_CLIPBOARD, time);
}

// Answers a conversion of CLIPBOARD_MANAGER with `property` (None: refused).
void reply(const XSelectionRequestEvent& request, Atom property) {
  XSelectionEvent notify = {};
  notify.type = SelectionNotify;
  notify.display = request.display;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  notify.time = request.time;
  XSendEvent(request.display, request.requestor, False, NoEventMask,
             reinterpret_cast<XEvent*>(&notify));
}

// The property a reply fills: the requested one, or the target for a
// requestor that named none.
Atom replyProperty(const XSelectionRequestEvent& request) {
  return request.property != None ? request.property : request.target;
}

// A request to save the clipboard, once the read of its owner's content is
// over: saved when the snapshot holds that content, unless it is empty or a
// secret, which we never take over; else refused.
void answerSave(const XSelectionRequestEvent& request) {
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);  // the requestor may be gone
  Atom property = None;
  if (current && !snapshot.empty() && !snapshot.concealed) {
    property = replyProperty(request);
    XChangeProperty(request.display, request.requestor, property, xatom("NULL"), 32,
                    PropModeReplace, nullptr, 0);
  }
  reply(request, property);
  gdk_x11_display_error_trap_pop_ignored(display);
}

// The read in progress is over, done or given up.
void endRead() {
  reading = false;
  std::vector<XSelectionRequestEvent> waiting;
  waiting.swap(saves);
  for (const XSelectionRequestEvent& request : waiting) answerSave(request);
}

void finishRead() {
  snapshot = std::move(incoming);
  incoming = Content();
  current = true;
  endRead();
  count++;
  if (changed) changed();
}

void fetchNext();

void fetched(GtkClipboard*, GtkSelectionData* data, gpointer gen) {
  if (GPOINTER_TO_UINT(gen) != generation || !reading) return;  // an older copy's answer
  auto [type, target] = toFetch.front();
  toFetch.erase(toFetch.begin());
  gint length = gtk_selection_data_get_length(data);
  if (length >= 0) {
    const guchar* bytes = gtk_selection_data_get_data(data);
    std::string raw(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    if (target == desktop::kPasswordHintTarget) {
      incoming.concealed = raw == desktop::kPasswordHintSecret;
    } else if (type == platform::kFileURL) {
      incoming.files = desktop::pathsOfURIList(raw);
    } else if (desktop::legacyTextTarget(target)) {
      guchar* text = gtk_selection_data_get_text(data);
      if (text) incoming.forms[type] = reinterpret_cast<char*>(text);
      g_free(text);
    } else {
      incoming.forms[type] = raw;
    }
  }
  fetchNext();
}

void fetchNext() {
  if (toFetch.empty()) {
    finishRead();
    return;
  }
  gtk_clipboard_request_contents(clipboard, atom(toFetch.front().second), fetched,
                                 GUINT_TO_POINTER(generation));
}

void gotTargets(GtkClipboard*, GdkAtom* atoms, gint n, gpointer gen) {
  if (GPOINTER_TO_UINT(gen) != generation || !reading) return;
  std::vector<std::string> offered;
  for (gint i = 0; i < n; i++) offered.push_back(nameOf(atoms[i]));
  auto has = [&](const std::string& t) {
    return std::find(offered.begin(), offered.end(), t) != offered.end();
  };
  toFetch.clear();
  if (has(desktop::kPasswordHintTarget))
    toFetch.push_back({kConcealedMarker, desktop::kPasswordHintTarget});
  for (const std::string& type : desktop::readableTypes())
    for (const std::string& target : desktop::targetsOf(type))
      if (has(target)) {
        toFetch.push_back({type, target});
        break;
      }
  fetchNext();
}

gboolean readExpired(gpointer gen) {
  if (GPOINTER_TO_UINT(gen) == generation && reading) {
    std::fputs("Vantory: the clipboard's owner did not answer in time; that copy is skipped.\n",
               stderr);
    generation++;
    endRead();
  }
  return G_SOURCE_REMOVE;
}

void startRead() {
  generation++;
  reading = true;
  current = false;
  incoming = Content();
  gtk_clipboard_request_targets(clipboard, gotTargets, GUINT_TO_POINTER(generation));
  g_timeout_add(kReadDeadlineMs, readExpired, GUINT_TO_POINTER(generation));
}

// The selection was left without an owner, as an event at `time` reported:
// keep the last copy pasteable, unless someone owns it again by now.
void takeOver(guint32 time) {
  if (snapshot.empty() || snapshot.concealed) return;
  if (XGetSelectionOwner(xdisplay(), xatom("CLIPBOARD")) != None) return;
  publish(time);
}

struct TakeOver {
  uint64_t generation;  // nothing happened to the clipboard since, if still current
  guint32 time;
};

gboolean takeOverLater(gpointer data) {
  std::unique_ptr<TakeOver> pending(static_cast<TakeOver*>(data));
  if (pending->generation == generation) takeOver(pending->time);
  return G_SOURCE_REMOVE;
}

void ownerChanged(GtkClipboard*, GdkEvent* event, gpointer) {
  GdkWindow* window = event->owner_change.owner;
  if (!window) {
    generation++;  // a read of the vanished owner can only fail
    endRead();
    g_timeout_add(kTakeOverDelayMs, takeOverLater,
                  new TakeOver{generation, event->owner_change.time});
    return;
  }
  if (gdk_window_get_window_type(window) != GDK_WINDOW_FOREIGN) return;  // our own
  startRead();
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
    if (reading)
      saves.push_back(request);
    else
      answerSave(request);
    return GDK_FILTER_REMOVE;
  }
  GdkDisplay* display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(display);
  Atom property = replyProperty(request);
  if (request.target == xatom("TARGETS")) {
    Atom targets[] = {xatom("TARGETS"), xatom("SAVE_TARGETS"), xatom("TIMESTAMP")};
    XChangeProperty(request.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(targets), 3);
  } else if (request.target == xatom("TIMESTAMP")) {
    long time = managerTime;
    XChangeProperty(request.display, request.requestor, property, XA_INTEGER, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&time), 1);
  } else {
    property = None;
  }
  reply(request, property);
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
  XSetSelectionOwner(x, selection, xidOf(manager), managerTime);
  if (XGetSelectionOwner(x, selection) != xidOf(manager)) return;
  managing = true;
  XClientMessageEvent note = {};
  note.type = ClientMessage;
  note.window = DefaultRootWindow(x);
  note.message_type = xatom("MANAGER");
  note.format = 32;
  note.data.l[0] = managerTime;
  note.data.l[1] = static_cast<long>(selection);
  note.data.l[2] = static_cast<long>(xidOf(manager));
  XSendEvent(x, DefaultRootWindow(x), False, StructureNotifyMask,
             reinterpret_cast<XEvent*>(&note));
}

// Watches the clipboard, once.
void watch() {
  if (clipboard) return;
  clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  server = hiddenWindow();
  g_signal_connect(server, "selection-get", G_CALLBACK(serve), nullptr);
  g_signal_connect(clipboard, "owner-change", G_CALLBACK(ownerChanged), nullptr);
  claimManager();
}

}  // namespace

namespace platform {

int64_t LinuxDesktop::changeCount() {
  watch();
  return count;
}

std::vector<std::string> LinuxDesktop::types() {
  std::vector<std::string> list;
  for (const auto& [type, bytes] : snapshot.forms) list.push_back(type);
  if (!snapshot.files.empty()) list.push_back(kFileURL);
  if (snapshot.concealed) list.push_back(kConcealedMarker);
  return list;
}

bool LinuxDesktop::readData(const std::string& type, std::string* bytes) {
  auto found = snapshot.forms.find(type);
  if (found == snapshot.forms.end()) return false;
  *bytes = found->second;
  return true;
}

bool LinuxDesktop::readString(std::string* text) { return readData(kPlainText, text); }

std::vector<std::string> LinuxDesktop::fileURLs() { return snapshot.files; }

void LinuxDesktop::clearContents() {
  watch();
  generation++;  // a read in progress is older than this write
  snapshot = Content();
  current = true;
  endRead();
  writeTime = gdk_x11_get_server_time(gtk_widget_get_window(server));
  count++;
}

void LinuxDesktop::setData(const std::string& type, const std::string& bytes) {
  snapshot.forms[type] = bytes;
  publish(writeTime);
}

void LinuxDesktop::setString(const std::string& text) { setData(kPlainText, text); }

Image LinuxDesktop::loadImage(const std::string& path) { return shell::imageFromFile(path); }

void LinuxDesktop::writeObjects(const std::vector<std::string>& fileURLs, const Image* image) {
  snapshot.files = fileURLs;
  if (image) snapshot.forms[kPNG] = image->bytes;
  publish(writeTime);
}

void LinuxDesktop::onPasteboardChange(std::function<void()> handler) {
  watch();
  changed = std::move(handler);
}

}  // namespace platform

namespace desktop {
namespace {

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

int64_t clipboardFetches() { return fetches; }

// Asks the running clipboard manager to save what we serve (SAVE_TARGETS,
// naming our targets) and serves its reads until it answers, for at most a
// few seconds.
void handOverClipboard() {
  if (!server || managing) return;
  Display* x = xdisplay();
  if (XGetSelectionOwner(x, xatom("CLIPBOARD")) != xidOf(server)) return;
  if (XGetSelectionOwner(x, xatom("CLIPBOARD_MANAGER")) == None) return;
  std::vector<GdkAtom> targets;
  for (const auto& [type, target] : served) targets.push_back(atom(target));
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  gulong answered = g_signal_connect(server, "selection-notify-event", G_CALLBACK(stored), loop);
  storeDeadline = g_timeout_add(kStoreDeadlineMs, storeExpired, loop);
  GdkWindow* window = gtk_widget_get_window(server);
  gdk_display_store_clipboard(gdk_display_get_default(), window, gdk_x11_get_server_time(window),
                              targets.data(), static_cast<gint>(targets.size()));
  g_main_loop_run(loop);
  if (storeDeadline) g_source_remove(storeDeadline);
  g_signal_handler_disconnect(server, answered);
  g_main_loop_unref(loop);
}

}  // namespace desktop
