// Reads ask the owner for one target at a time into a property of our
// window; an answer of type INCR comes in pieces, each a new value of that
// property, until an empty one. What we serve goes the same way: larger
// than one request, it is sent in INCR pieces as the requestor deletes
// each. Every change of owner comes from XFixes.
#include "shell/gnome/xclipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <glib-unix.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>

#include "shell/latin1.h"
#include "shell/linux/clipboard_manager.h"
#include "shell/linux/selection.h"

namespace {

Display* x = nullptr;
Window own = None;      // owns CLIPBOARD when we serve it; receives what we read
Window manager = None;  // owns CLIPBOARD_MANAGER when no one else did
bool managing = false;
Time managerTime = 0, ownedSince = 0;
int fixesEvent = 0;
std::atomic<int64_t> fetches{0};
selection::State state;
std::vector<std::string> served;
std::vector<XSelectionRequestEvent> saves;  // requests to save that wait for a read
XErrorHandler previousHandler = nullptr;

// The conversion we asked the owner for; one at a time.
struct Pending {
  bool active = false;
  bool targets = false;  // the list of targets, else one form
  uint64_t generation = 0;
  std::string target;
  Atom property = None;
  bool incremental = false;
  std::string bytes;  // the pieces so far
};
Pending pending;
unsigned conversions = 0;

// A large answer of ours, sent a piece each time the requestor deletes the
// property.
struct Transfer {
  Window requestor;
  Atom property, type;
  std::string bytes;
  size_t sent = 0;
  gint64 started = 0;
};
std::vector<Transfer> transfers;
const gint64 kTransferLifetimeUs = 10 * G_USEC_PER_SEC;

Atom atom(const std::string& name) {
  static std::map<std::string, Atom> known;
  auto found = known.find(name);
  if (found != known.end()) return found->second;
  return known[name] = XInternAtom(x, name.c_str(), False);
}

std::string nameOf(Atom a) {
  if (a == None) return "";
  char* name = XGetAtomName(x, a);
  std::string s = name ? name : "";
  if (name) XFree(name);
  return s;
}

// A requestor may be gone by the time we answer: errors on our connection
// are not fatal.
int ignoreErrors(Display* display, XErrorEvent* error) {
  if (display == x) return 0;
  return previousHandler ? previousHandler(display, error) : 0;
}

// The bytes one request may carry, less room for its header.
size_t pieceSize() {
  long units = std::max(XExtendedMaxRequestSize(x), XMaxRequestSize(x));
  return std::min<size_t>(256 * 1024, static_cast<size_t>(units) * 4 - 1024);
}

struct Property {
  Atom type = None;
  int format = 0;
  std::string bytes;        // format 8
  std::vector<long> longs;  // format 32, as Xlib gives it
};

// Reads a property whole and deletes it.
Property take(Window window, Atom name) {
  Property p;
  long offset = 0;
  for (;;) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(x, window, name, offset, 1 << 20, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) != Success)
      break;
    p.type = type;
    p.format = format;
    if (format == 8) {
      p.bytes.append(reinterpret_cast<char*>(data), count);
      offset += static_cast<long>(count) / 4;
    } else if (format == 32) {
      const long* values = reinterpret_cast<long*>(data);
      p.longs.insert(p.longs.end(), values, values + count);
      offset += static_cast<long>(count);
    } else if (format == 16) {
      offset += static_cast<long>(count) / 2;
    }
    if (data) XFree(data);
    if (after == 0 || count == 0) break;
  }
  XDeleteProperty(x, window, name);
  return p;
}

// Legacy text (STRING in Latin-1, COMPOUND_TEXT) to UTF-8.
bool utf8Of(Atom type, std::string* text) {
  if (type == atom("UTF8_STRING")) return true;
  XTextProperty property;
  property.value = reinterpret_cast<unsigned char*>(text->data());
  property.encoding = type;
  property.format = 8;
  property.nitems = text->size();
  char** list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(x, &property, &list, &count) < Success || !list) return false;
  std::string joined;
  for (int i = 0; i < count; i++) joined += list[i];
  XFreeStringList(list);
  *text = joined;
  return true;
}

// The last copy of another client. When a copy's owner quits, GNOME keeps
// one of its forms and offers it as a copy of its own, without a secret's
// mark. A copy right after another whose every form is one of the other's
// is that copy again: a secret stays a secret, and a copy that lost forms
// is offered whole again by us.
selection::Content lastCopy;

bool partOfLast(const selection::Content& content) {
  if (lastCopy.empty() || content.empty()) return false;
  for (const auto& [type, bytes] : content.forms) {
    auto found = lastCopy.forms.find(type);
    if (found == lastCopy.forms.end() || found->second != bytes) return false;
  }
  return true;
}

platform::Copy copyOfSnapshot(bool ours) {
  platform::Copy copy;
  for (const auto& [type, bytes] : state.snapshot.forms) copy.forms.push_back({type, bytes});
  copy.concealed = state.snapshot.concealed;
  copy.ours = ours;
  return copy;
}

gboolean drainLater(gpointer);

// Sends what we asked for, and serves events that Xlib queued meanwhile.
void settle() {
  XFlush(x);
  if (XQLength(x) > 0) g_idle_add(drainLater, nullptr);
}

Time serverTime(Window window) {
  Atom stamp = atom("VANTORY_TIME");
  XChangeProperty(x, window, stamp, stamp, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  struct Wanted {
    Window window;
    Atom stamp;
  } wanted = {window, stamp};
  XIfEvent(
      x, &event,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        auto* w = reinterpret_cast<Wanted*>(arg);
        return e->type == PropertyNotify && e->xproperty.window == w->window &&
               e->xproperty.atom == w->stamp;
      },
      reinterpret_cast<XPointer>(&wanted));
  return event.xproperty.time;
}

void ask(const std::string& target, bool targets, uint64_t generation) {
  pending = Pending();
  pending.active = true;
  pending.targets = targets;
  pending.generation = generation;
  pending.target = target;
  // A property per conversion, in turn, so that a late answer to an older
  // one is not taken for this one's.
  pending.property = atom("VANTORY_READ_" + std::to_string(conversions++ % 4));
  XDeleteProperty(x, own, pending.property);
  XConvertSelection(x, atom("CLIPBOARD"), atom(target), pending.property, own, CurrentTime);
}

void answerSave(const XSelectionRequestEvent& request) {
  Atom property = None;
  if (selection::saves(state)) {
    property = clipboard_manager::replyProperty(request);
    XChangeProperty(x, request.requestor, property, atom("NULL"), 32, PropModeReplace, nullptr, 0);
  }
  clipboard_manager::reply(x, request, property);
}

gboolean readExpired(gpointer generation);
gboolean lookLater(gpointer data);

struct TakeOver {
  uint64_t generation;
  Time time;
};

bool publish(Time time);
void restoreLast();

void follow(const selection::Next& next, Time time = CurrentTime) {
  uint64_t generation = state.generation;
  if (next.askTargets) {
    ask("TARGETS", true, generation);
    g_timeout_add(selection::kReadDeadlineMs, readExpired,
                  GSIZE_TO_POINTER(static_cast<gsize>(generation)));
  }
  if (!next.fetch.empty()) ask(next.fetch, false, generation);
  if (next.late)
    std::fputs("Vantory: the clipboard's owner did not answer in time; that copy is skipped.\n",
               stderr);
  if (next.answerSaves) {
    std::vector<XSelectionRequestEvent> waiting;
    waiting.swap(saves);
    for (const XSelectionRequestEvent& request : waiting) answerSave(request);
  }
  if (next.report && partOfLast(state.snapshot)) {
    if (lastCopy.concealed) {
      state.snapshot.concealed = true;
    } else if (state.snapshot.forms.size() < lastCopy.forms.size()) {
      restoreLast();
      return;
    }
  }
  if (next.report) lastCopy = state.snapshot;
  if (next.reportOurs) lastCopy = selection::Content();
  if (next.report || next.reportOurs) platform::copied(copyOfSnapshot(next.reportOurs));
  if (next.lookLater)
    g_timeout_add(selection::kTakeOverDelayMs, lookLater, new TakeOver{generation, time});
  settle();
}

// The conversion in progress is over: `ok` with its bytes, of that type.
void finish(bool ok, const Property& answer) {
  Pending done = std::move(pending);
  pending = Pending();
  if (done.targets) {
    std::vector<std::string> offered;
    if (ok && answer.format == 32)
      for (long a : answer.longs) offered.push_back(nameOf(static_cast<Atom>(a)));
    follow(selection::targetsOffered(&state, done.generation, offered));
    return;
  }
  std::string bytes = done.incremental ? done.bytes : answer.bytes;
  if (ok && selection::legacyTextTarget(done.target)) ok = utf8Of(answer.type, &bytes);
  follow(selection::fetched(&state, done.generation, ok, bytes));
}

gboolean readExpired(gpointer generation) {
  uint64_t expired = GPOINTER_TO_SIZE(generation);
  if (pending.active && pending.generation == expired) pending = Pending();
  follow(selection::deadline(&state, expired));
  return G_SOURCE_REMOVE;
}

bool publish(Time time) {
  served = selection::targetsServed(state.snapshot);
  XSetSelectionOwner(x, atom("CLIPBOARD"), own, time);
  if (XGetSelectionOwner(x, atom("CLIPBOARD")) != own) return false;
  ownedSince = time;
  return true;
}

// Offers the last copy whole again in place of the one form GNOME kept.
void restoreLast() {
  selection::Content whole = lastCopy;
  follow(selection::wrote(&state, whole));
  publish(serverTime(own));
  settle();
}

gboolean lookLater(gpointer data) {
  std::unique_ptr<TakeOver> due(static_cast<TakeOver*>(data));
  if (selection::takeOverDue(state, due->generation) &&
      XGetSelectionOwner(x, atom("CLIPBOARD")) == None)
    publish(due->time);
  settle();
  return G_SOURCE_REMOVE;
}

// Sends the next piece of a large answer; false once it is all sent.
bool sendPiece(Transfer* t) {
  size_t size = std::min(pieceSize(), t->bytes.size() - t->sent);
  XChangeProperty(x, t->requestor, t->property, t->type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t->bytes.data() + t->sent),
                  static_cast<int>(size));
  t->sent += size;
  return size > 0;
}

void send(Window requestor, Atom property, Atom type, std::string bytes) {
  if (bytes.size() <= pieceSize()) {
    XChangeProperty(x, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(bytes.size()));
    return;
  }
  gint64 now = g_get_monotonic_time();
  // A requestor that stopped taking pieces loses its transfer.
  transfers.erase(std::remove_if(transfers.begin(), transfers.end(),
                                 [&](const Transfer& t) {
                                   return now - t.started > kTransferLifetimeUs;
                                 }),
                  transfers.end());
  XSelectInput(x, requestor, PropertyChangeMask);
  long size = static_cast<long>(bytes.size());
  XChangeProperty(x, requestor, property, atom("INCR"), 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&size), 1);
  transfers.push_back({requestor, property, type, std::move(bytes), 0, now});
}

void answer(const XSelectionRequestEvent& request) {
  Atom property = clipboard_manager::replyProperty(request);
  if (request.target == atom("TARGETS")) {
    std::vector<long> atoms = {static_cast<long>(atom("TARGETS")),
                               static_cast<long>(atom("TIMESTAMP"))};
    for (const std::string& target : served) atoms.push_back(static_cast<long>(atom(target)));
    XChangeProperty(x, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
  } else if (request.target == atom("TIMESTAMP")) {
    long time = static_cast<long>(ownedSince);
    XChangeProperty(x, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&time), 1);
  } else {
    std::string target = nameOf(request.target), bytes;
    if (std::find(served.begin(), served.end(), target) == served.end() ||
        !selection::serve(state.snapshot, target, &bytes)) {
      property = None;
    } else {
      fetches++;
      Atom type = request.target;
      if (target == "STRING") {
        bytes = shell::latin1Of(bytes);
        type = XA_STRING;
      } else if (selection::textTarget(target)) {
        type = atom("UTF8_STRING");
      }
      send(request.requestor, property, type, std::move(bytes));
    }
  }
  clipboard_manager::reply(x, request, property);
}

void answerManager(const XSelectionRequestEvent& request) {
  if (request.target == atom("SAVE_TARGETS")) {
    if (selection::saveWaits(state))
      saves.push_back(request);
    else
      answerSave(request);
    return;
  }
  clipboard_manager::answerQuery(x, request, managerTime);
}

void handle(XEvent& event) {
  if (event.type == fixesEvent + XFixesSelectionNotify) {
    auto* note = reinterpret_cast<XFixesSelectionNotifyEvent*>(&event);
    if (note->selection != atom("CLIPBOARD")) return;
    selection::Owner owner = note->owner == None  ? selection::Owner::kNone
                             : note->owner == own ? selection::Owner::kOurs
                                                  : selection::Owner::kOther;
    follow(selection::ownerChanged(&state, owner), note->timestamp);
    return;
  }
  switch (event.type) {
    case SelectionNotify: {
      const XSelectionEvent& e = event.xselection;
      if (e.requestor != own || e.selection != atom("CLIPBOARD") || !pending.active) return;
      if (e.property == None) {
        if (e.target == atom(pending.target)) finish(false, Property());
        return;
      }
      if (e.property != pending.property) return;
      Property answer = take(own, e.property);
      if (answer.type == atom("INCR")) {
        pending.incremental = true;  // the pieces follow as new values
        settle();
        return;
      }
      finish(true, answer);
      return;
    }
    case PropertyNotify: {
      const XPropertyEvent& e = event.xproperty;
      if (e.window == own && e.state == PropertyNewValue && pending.active &&
          pending.incremental && e.atom == pending.property) {
        Property piece = take(own, e.atom);
        if (piece.bytes.empty()) {
          finish(true, piece);
        } else {
          pending.bytes += piece.bytes;
          settle();
        }
        return;
      }
      if (e.state != PropertyDelete) return;
      for (size_t i = 0; i < transfers.size(); i++) {
        if (transfers[i].requestor != e.window || transfers[i].property != e.atom) continue;
        if (!sendPiece(&transfers[i])) transfers.erase(transfers.begin() + static_cast<long>(i));
        settle();
        return;
      }
      return;
    }
    case SelectionRequest: {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      if (request.selection == atom("CLIPBOARD") && request.owner == own)
        answer(request);
      else if (request.selection == atom("CLIPBOARD_MANAGER") && managing)
        answerManager(request);
      settle();
      return;
    }
    case SelectionClear:
      if (event.xselectionclear.selection == atom("CLIPBOARD_MANAGER")) managing = false;
      return;
  }
}

void drain() {
  while (XPending(x)) {
    XEvent event;
    XNextEvent(x, &event);
    handle(event);
  }
}

gboolean drainLater(gpointer) {
  drain();
  return G_SOURCE_REMOVE;
}

gboolean readable(gint, GIOCondition, gpointer) {
  drain();
  return G_SOURCE_CONTINUE;
}

Window hiddenWindow() {
  XSetWindowAttributes attributes = {};
  attributes.event_mask = PropertyChangeMask;
  return XCreateWindow(x, DefaultRootWindow(x), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                       CopyFromParent, CWEventMask, &attributes);
}

// Becomes the clipboard manager when none runs, and says so to the root
// window's listeners (a MANAGER client message).
void claimManager() {
  Atom selection = atom("CLIPBOARD_MANAGER");
  if (XGetSelectionOwner(x, selection) != None) return;
  manager = hiddenWindow();
  managerTime = serverTime(manager);
  managing = clipboard_manager::claim(x, manager, managerTime);
}

class XwaylandClipboard : public platform::Clipboard {
 public:
  void watch() override {
    if (watching) return;
    watching = true;
    XFixesSelectSelectionInput(x, DefaultRootWindow(x), atom("CLIPBOARD"),
                               XFixesSetSelectionOwnerNotifyMask |
                                   XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
    claimManager();
    settle();
  }

  void write(const std::vector<platform::Form>& forms) override {
    watch();
    selection::Content content;
    for (const platform::Form& form : forms) content.forms[form.type] = form.bytes;
    follow(selection::wrote(&state, content));
    publish(serverTime(own));
    settle();
  }

 private:
  bool watching = false;
};

}  // namespace

namespace gnome {

platform::Clipboard* newXwaylandClipboard(const std::string& display) {
  if (x) return nullptr;  // one connection per process
  x = XOpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!x) return nullptr;
  int errorBase = 0;
  if (!XFixesQueryExtension(x, &fixesEvent, &errorBase)) {
    XCloseDisplay(x);
    x = nullptr;
    return nullptr;
  }
  previousHandler = XSetErrorHandler(ignoreErrors);
  own = hiddenWindow();
  g_unix_fd_add(ConnectionNumber(x), G_IO_IN, readable, nullptr);
  settle();
  return new XwaylandClipboard;
}

int64_t xwaylandClipboardFetches() { return fetches; }

void handOverXwaylandClipboard() {
  if (!x || managing || served.empty()) return;
  if (XGetSelectionOwner(x, atom("CLIPBOARD")) != own) return;
  if (XGetSelectionOwner(x, atom("CLIPBOARD_MANAGER")) == None) return;
  std::vector<long> targets;
  for (const std::string& target : served) targets.push_back(static_cast<long>(atom(target)));
  Atom property = atom("VANTORY_SAVE");
  XChangeProperty(x, own, property, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(targets.data()),
                  static_cast<int>(targets.size()));
  XConvertSelection(x, atom("CLIPBOARD_MANAGER"), atom("SAVE_TARGETS"), property, own,
                    serverTime(own));
  XFlush(x);
  gint64 deadline = g_get_monotonic_time() + selection::kStoreDeadlineMs * 1000;
  for (;;) {
    while (XPending(x)) {
      XEvent event;
      XNextEvent(x, &event);
      if (event.type == SelectionNotify &&
          event.xselection.selection == atom("CLIPBOARD_MANAGER"))
        return;
      handle(event);
    }
    gint64 left = (deadline - g_get_monotonic_time()) / 1000;
    if (left <= 0) return;
    pollfd fd = {ConnectionNumber(x), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
}

}  // namespace gnome
