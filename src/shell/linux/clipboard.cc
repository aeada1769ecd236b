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
// last content read, unless that was concealed, and we answer the
// clipboard-manager protocol (CLIPBOARD_MANAGER, SAVE_TARGETS) when no one
// else does; neither counts as a copy.
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>

#include "shell/linux/backend.h"
#include "shell/linux/parts.h"
#include "shell/linux/targets.h"
#include "shell/picture.h"

namespace {

const guint kReadDeadlineMs = 1000;
const char* const kConcealedMarker = "org.nspasteboard.ConcealedType";

// The content of the clipboard as we know it: forms by pasteboard type
// (file URLs apart), and whether it is a secret.
struct Content {
  std::map<std::string, std::string> forms;
  std::vector<std::string> files;
  bool concealed = false;
  bool empty() const { return forms.empty() && files.empty(); }
};

GtkClipboard* clipboard = nullptr;
GObject* owner = nullptr;       // owns the selection when we serve it
GtkWidget* manager = nullptr;   // owns CLIPBOARD_MANAGER when no one else does
int64_t count = 0;
std::atomic<int64_t> fetches{0};  // requests for what we serve
Content snapshot;
std::function<void()> changed;

// The read in progress: its generation, what is left to fetch, what came.
uint64_t generation = 0;
bool reading = false;
std::vector<std::pair<std::string, std::string>> toFetch;  // type, target
Content incoming;

// What we serve: target by info number.
std::vector<std::pair<std::string, std::string>> served;  // type, target

GdkAtom atom(const std::string& name) { return gdk_atom_intern(name.c_str(), FALSE); }

std::string nameOf(GdkAtom a) {
  gchar* name = gdk_atom_name(a);
  std::string s = name ? name : "";
  g_free(name);
  return s;
}

void serve(GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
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

void cleared(GtkClipboard*, gpointer) {}

// Offers the snapshot's forms on the selection.
void publish() {
  served.clear();
  for (const std::string& type : desktop::readableTypes()) {
    bool have = type == platform::kFileURL ? !snapshot.files.empty() : snapshot.forms.count(type);
    if (!have) continue;
    for (const std::string& target : desktop::targetsOf(type)) served.push_back({type, target});
    if (type == platform::kFileURL) served.push_back({type, desktop::kGnomeFilesTarget});
  }
  if (served.empty()) return;
  std::vector<GtkTargetEntry> entries;
  for (guint i = 0; i < served.size(); i++)
    entries.push_back({const_cast<gchar*>(served[i].second.c_str()), 0, i});
  gtk_clipboard_set_with_owner(clipboard, entries.data(), static_cast<guint>(entries.size()), serve,
                               cleared, owner);
  gtk_clipboard_set_can_store(clipboard, nullptr, 0);
}

void finishRead() {
  reading = false;
  snapshot = std::move(incoming);
  incoming = Content();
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
    reading = false;
    generation++;
  }
  return G_SOURCE_REMOVE;
}

void startRead() {
  generation++;
  reading = true;
  incoming = Content();
  gtk_clipboard_request_targets(clipboard, gotTargets, GUINT_TO_POINTER(generation));
  g_timeout_add(kReadDeadlineMs, readExpired, GUINT_TO_POINTER(generation));
}

// The selection was left without an owner: keep the last copy pasteable.
void takeOver() {
  if (snapshot.empty() || snapshot.concealed) return;
  publish();
}

void ownerChanged(GtkClipboard*, GdkEvent* event, gpointer) {
  GdkWindow* window = event->owner_change.owner;
  if (!window) {
    generation++;  // a read of the vanished owner can only fail
    reading = false;
    takeOver();
    return;
  }
  if (gdk_window_get_window_type(window) != GDK_WINDOW_FOREIGN) return;  // our own
  startRead();
}

// The clipboard-manager protocol: an application about to quit asks us to
// save its clipboard. The snapshot already holds it, and we take the
// selection over once its owner is gone; we answer at once.
void saveRequested(GtkWidget*, GtkSelectionData* data, guint, guint, gpointer) {
  gtk_selection_data_set(data, atom("NULL"), 32, nullptr, 0);
}

void claimManager() {
  GdkDisplay* display = gdk_display_get_default();
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  if (XGetSelectionOwner(x, gdk_x11_get_xatom_by_name_for_display(display, "CLIPBOARD_MANAGER")) !=
      None)
    return;
  manager = gtk_invisible_new();
  gtk_widget_realize(manager);
  GdkAtom selection = atom("CLIPBOARD_MANAGER");
  if (!gtk_selection_owner_set(manager, selection, GDK_CURRENT_TIME)) {
    gtk_widget_destroy(manager);
    manager = nullptr;
    return;
  }
  gtk_selection_add_target(manager, selection, atom("SAVE_TARGETS"), 0);
  g_signal_connect(manager, "selection-get", G_CALLBACK(saveRequested), nullptr);
}

// Watches the clipboard, once.
void watch() {
  if (clipboard) return;
  clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
  owner = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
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
  reading = false;
  snapshot = Content();
  count++;
}

void LinuxDesktop::setData(const std::string& type, const std::string& bytes) {
  snapshot.forms[type] = bytes;
  publish();
}

void LinuxDesktop::setString(const std::string& text) { setData(kPlainText, text); }

Image LinuxDesktop::loadImage(const std::string& path) { return shell::imageFromFile(path); }

void LinuxDesktop::writeObjects(const std::vector<std::string>& fileURLs, const Image* image) {
  snapshot.files = fileURLs;
  if (image) snapshot.forms[kPNG] = image->bytes;
  publish();
}

void LinuxDesktop::onPasteboardChange(std::function<void()> handler) {
  watch();
  changed = std::move(handler);
}

}  // namespace platform

namespace desktop {

int64_t clipboardFetches() { return fetches; }

void handOverClipboard() {
  if (!clipboard || manager || gtk_clipboard_get_owner(clipboard) != owner) return;
  gtk_clipboard_store(clipboard);
}

}  // namespace desktop
