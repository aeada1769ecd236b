// Hot keys, watching input, and the paste chord on X11. Everything X here
// goes through one connection of our own, served from the GLib main loop,
// so GTK's connection and its error handler stay untouched.
//
// Hot keys are grabbed on the root window for every combination of Num Lock
// and Caps Lock; a key another client holds (BadAccess) is refused. The
// grabs are checked requests, so a refusal comes back as a value and never
// reaches an error handler. A key is found by its symbol in the current
// layout, else by its place on the keyboard (keymap.h).
// A hotkey that opens the panel keeps the keyboard until the panel has the
// focus, and the keys typed meanwhile go to the panel (parts.h).
// Input is watched through XInput 2 raw events, which are the whole
// session's, this program's own included.
// The paste chord is the one the window in front takes (terminals.h):
// Control+V, Control+Shift+V in most terminals, Shift+Insert in xterm and
// urxvt, which paste the primary selection, so the card is put there too.
// Before the key goes down it waits for the panel's hand-back of the focus,
// lifts the modifiers the user still holds, and puts them back after the
// key is up; then it waits for the window in front to read the clipboard.
#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib-unix.h>
#include <glib.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "bridge.h"
#include "shell/linux/keymap.h"
#include "shell/linux/backend.h"
#include "shell/linux/handback.h"
#include "shell/linux/parts.h"
#include "shell/linux/terminals.h"
#include "shell/linux/xwindows.h"

namespace {

struct Grab {
  KeyCode code = 0;
  unsigned mods = 0;  // X modifier bits, without the locks
};

Display* connection = nullptr;
int xiOpcode = 0;
bool hasXTest = false;
std::atomic<int> xtestKnown{-1};  // -1 not yet asked, else 0 or 1
keymap::ModifierBits modifierBits;
std::map<int32_t, Grab> grabs;  // by hotkey id
std::set<KeyCode> hotKeysDown;  // so that a held key fires once
bool watching = false;          // input is told to the native half
std::set<KeyCode> modifiersDown;
std::atomic<int64_t> keyDowns{0}, leftClicks{0};
std::vector<KeyCode> liftedModifiers;  // lifted for a posted chord, to be put back
std::vector<KeyCode> pressed;          // the chord of the posted key that is down
// How long a posted paste waits for the window in front to read the clipboard.
const auto kPasteReadWait = std::chrono::milliseconds(1000);

// Which modifier a key symbol is.
platform::Modifiers modifierOf(KeySym sym) {
  switch (sym) {
    case XK_Shift_L: case XK_Shift_R: return platform::kShift;
    case XK_Control_L: case XK_Control_R: return platform::kControl;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return platform::kAlt;
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R: return platform::kSuper;
    default: return 0;
  }
}

platform::Modifiers modifierOfCode(KeyCode code) {
  return modifierOf(XkbKeycodeToKeysym(connection, code, 0, 0));
}

// The lock keys and the keys that choose another level (AltGr): neither a
// modifier of a double tap nor a key typed between its taps.
bool lockOrLevelKey(KeyCode code) {
  switch (XkbKeycodeToKeysym(connection, code, 0, 0)) {
    case XK_Caps_Lock: case XK_Shift_Lock: case XK_Num_Lock: case XK_Scroll_Lock:
    case XK_ISO_Level3_Shift: case XK_ISO_Level3_Latch: case XK_ISO_Level3_Lock:
    case XK_ISO_Level5_Shift: case XK_ISO_Level5_Latch: case XK_ISO_Level5_Lock:
    case XK_Mode_switch:
      return true;
    default:
      return false;
  }
}

// The X modifier bit (Mod1..Mod5) that holds a key symbol, 0 when none does.
unsigned bitHolding(XModifierKeymap* map, KeySym sym) {
  KeyCode code = XKeysymToKeycode(connection, sym);
  if (code == 0) return 0;
  for (int mod = 3; mod < 8; mod++)
    for (int k = 0; k < map->max_keypermod; k++)
      if (map->modifiermap[mod * map->max_keypermod + k] == code) return 1u << mod;
  return 0;
}

void readModifierMap() {
  XModifierKeymap* map = XGetModifierMapping(connection);
  if (map == nullptr) return;
  modifierBits = keymap::ModifierBits();
  if (unsigned bit = bitHolding(map, XK_Super_L)) modifierBits.super = bit;
  if (unsigned bit = bitHolding(map, XK_Alt_L)) modifierBits.alt = bit;
  if (unsigned bit = bitHolding(map, XK_Num_Lock)) modifierBits.numLock = bit;
  XFreeModifiermap(map);
}

unsigned relevantMods() {
  return modifierBits.shift | modifierBits.control | modifierBits.alt | modifierBits.super;
}

void modifiersChanged(double time) {
  if (!watching) return;
  platform::Modifiers held = 0;
  for (KeyCode code : modifiersDown) held |= modifierOfCode(code);
  platform::modifiersChanged(held, time);
}

void keyOrClick() {
  if (watching) platform::keyOrClickSeen();
}

void onRawEvent(XIRawEvent* raw) {
  double time = raw->time / 1000.0;
  KeyCode code = static_cast<KeyCode>(raw->detail);
  switch (raw->evtype) {
    case XI_RawKeyPress:
      if (lockOrLevelKey(code)) break;
      if (modifierOfCode(code) != 0) {
        if (modifiersDown.insert(code).second) modifiersChanged(time);
      } else {
        keyDowns++;
        keyOrClick();
      }
      break;
    case XI_RawKeyRelease:
      hotKeysDown.erase(code);
      if (modifiersDown.erase(code) > 0) modifiersChanged(time);
      break;
    case XI_RawButtonPress:
      if (raw->detail == 1) {
        leftClicks++;
        keyOrClick();
      } else if (raw->detail == 3) {
        keyOrClick();
      }
      break;
  }
}

// --- Keys held for the panel ---
//
// A hotkey's key going down makes X give us the whole keyboard until it is
// up (its passive grab). For a hotkey that opens the panel the grab is
// made ours to keep, so that what is typed while the panel comes up is not
// seen by the window in front; it ends once the panel has the focus, when
// the panel hides, or after a while when no panel comes.
bool holding = false;
std::vector<desktop::HeldKey> heldKeys;
std::set<KeyCode> heldDown;  // pressed while held: their releases are kept too
::Window holdFor = 0;        // the panel's window, once it shows
guint holdTimer = 0;
// How long the keyboard is held for a panel that does not show, and for one
// that shows but does not get the focus.
const guint kHoldForShowMs = 3000;
const guint kHoldForFocusMs = 2000;

void endHold(bool handOver);

void armHoldTimer(guint ms, bool handOver) {
  if (holdTimer != 0) g_source_remove(holdTimer);
  holdTimer = g_timeout_add(ms, [](gpointer data) -> gboolean {
    holdTimer = 0;
    endHold(GPOINTER_TO_INT(data) != 0);
    return G_SOURCE_REMOVE;
  }, GINT_TO_POINTER(handOver ? 1 : 0));
}

bool opensPanel(int32_t id) {
  if (id == CB_HOTKEY_HISTORY)
    return !platform::windows().isShown(platform::Window::kPanel);
  return id >= CB_HOTKEY_BOARD1 && id <= CB_HOTKEY_BOARD9;
}

// Makes the grab of the hotkey's press last; false when X refused it.
bool hold(Time time) {
  if (XGrabKeyboard(connection, DefaultRootWindow(connection), False, GrabModeAsync,
                    GrabModeAsync, time) != GrabSuccess)
    return false;
  holding = true;
  heldKeys.clear();
  heldDown.clear();
  holdFor = 0;
  armHoldTimer(kHoldForShowMs, false);
  return true;
}

void keep(const XKeyEvent& key, bool press) {
  auto code = static_cast<KeyCode>(key.keycode);
  if (modifierOfCode(code) != 0 || lockOrLevelKey(code)) return;  // in the state of the others
  if (press)
    heldDown.insert(code);
  else if (heldDown.erase(code) == 0)
    return;
  heldKeys.push_back({key.keycode, key.state, key.time, press});
}

void handle(XEvent* e);

// Lets go of the keyboard. The keys that came before X let go are read
// first; then the kept keys go to the panel, or nowhere.
void endHold(bool handOver) {
  if (!holding) return;
  if (holdTimer != 0) g_source_remove(holdTimer);
  holdTimer = 0;
  if (holdFor != 0) XSelectInput(connection, holdFor, NoEventMask);
  holdFor = 0;
  XUngrabKeyboard(connection, CurrentTime);
  XSync(connection, False);
  while (XPending(connection) > 0) {
    XEvent e;
    XNextEvent(connection, &e);
    handle(&e);
  }
  holding = false;
  std::vector<desktop::HeldKey> keys;
  keys.swap(heldKeys);
  heldDown.clear();
  if (handOver && !keys.empty()) desktop::takeHeldKeys(keys);
}

void onFocusIn(const XFocusChangeEvent& focus) {
  if (holding && holdFor != 0 && focus.window == holdFor && focus.detail != NotifyPointer)
    endHold(true);
}

void onKeyPress(const XKeyEvent& key) {
  // A held key repeats: it fires once, until its release.
  auto code = static_cast<KeyCode>(key.keycode);
  bool repeat = xiOpcode != 0 && hotKeysDown.count(code) > 0;
  unsigned mods = key.state & relevantMods();
  int32_t id = 0;
  for (const auto& [grabId, grab] : grabs)
    if (grab.code == key.keycode && grab.mods == mods) id = grabId;
  if (repeat) return;
  if (id == 0) {
    if (holding) keep(key, true);
    return;
  }
  if (xiOpcode != 0) hotKeysDown.insert(code);
  // Otherwise let go of the grab at once, so the panel can take the
  // keyboard; the key's release is then seen among the raw events.
  if (!holding && !(opensPanel(id) && hold(key.time))) XUngrabKeyboard(connection, key.time);
  platform::hotkeyPressed(id);
}

void handle(XEvent* e) {
  if (e->type == GenericEvent && e->xcookie.extension == xiOpcode &&
      XGetEventData(connection, &e->xcookie)) {
    onRawEvent(static_cast<XIRawEvent*>(e->xcookie.data));
    XFreeEventData(connection, &e->xcookie);
  } else if (e->type == KeyPress) {
    onKeyPress(e->xkey);
  } else if (e->type == KeyRelease) {
    // A key let go before we gave up the grab: its release came to the
    // grab, and no raw release follows it.
    hotKeysDown.erase(static_cast<KeyCode>(e->xkey.keycode));
    if (holding) keep(e->xkey, false);
  } else if (e->type == FocusIn) {
    onFocusIn(e->xfocus);
  } else if (e->type == MappingNotify) {
    XRefreshKeyboardMapping(&e->xmapping);
    readModifierMap();
  }
}

gboolean drain(gpointer) {
  while (connection != nullptr && XPending(connection) > 0) {
    XEvent e;
    XNextEvent(connection, &e);
    handle(&e);
  }
  return G_SOURCE_CONTINUE;
}

gboolean onReadable(gint, GIOCondition, gpointer) { return drain(nullptr); }

// Calls made on the connection may have queued events without the socket
// showing it: serve them from the loop soon.
void drainSoon() {
  g_idle_add([](gpointer) -> gboolean {
    drain(nullptr);
    return G_SOURCE_REMOVE;
  }, nullptr);
}

// Opens the connection on first use; false when there is no X server.
bool connect() {
  if (connection != nullptr) return true;
  connection = XOpenDisplay(nullptr);
  if (connection == nullptr) {
    xtestKnown = 0;
    return false;
  }
  int event, error, major = 2, minor = 2;
  if (XQueryExtension(connection, "XInputExtension", &xiOpcode, &event, &error) &&
      XIQueryVersion(connection, &major, &minor) == Success) {
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask = {XIAllMasterDevices, sizeof bits, bits};
    XISelectEvents(connection, DefaultRootWindow(connection), &mask, 1);
  }
  int xtMajor, xtMinor;
  hasXTest = XTestQueryExtension(connection, &event, &error, &xtMajor, &xtMinor);
  xtestKnown = hasXTest ? 1 : 0;
  Bool detectable;
  XkbSetDetectableAutoRepeat(connection, True, &detectable);
  readModifierMap();
  XFlush(connection);
  g_unix_fd_add(ConnectionNumber(connection), G_IO_IN, onReadable, nullptr);
  drainSoon();
  return true;
}

// The modifiers of a grab with every combination of the lock keys.
std::vector<unsigned> withLocks(const Grab& grab) {
  return {grab.mods, grab.mods | modifierBits.lock, grab.mods | modifierBits.numLock,
          grab.mods | modifierBits.lock | modifierBits.numLock};
}

void ungrabAllLocks(const Grab& grab) {
  for (unsigned mods : withLocks(grab))
    XUngrabKey(connection, grab.code, mods, DefaultRootWindow(connection));
}

// Grabs a key with every combination of the lock keys. False, holding none
// of them, when another client holds any (BadAccess).
bool grabAllLocks(const Grab& grab) {
  xcb_connection_t* xcb = XGetXCBConnection(connection);
  auto root = static_cast<xcb_window_t>(DefaultRootWindow(connection));
  std::vector<xcb_void_cookie_t> checks;
  for (unsigned mods : withLocks(grab))
    checks.push_back(xcb_grab_key_checked(xcb, 0, root, static_cast<uint16_t>(mods), grab.code,
                                          XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  bool refused = false;
  for (xcb_void_cookie_t check : checks)
    if (xcb_generic_error_t* error = xcb_request_check(xcb, check)) {
      refused = true;
      std::free(error);
    }
  if (refused) {
    ungrabAllLocks(grab);  // let go of the combinations we did get
    XFlush(connection);
  }
  return !refused;
}

// The key code of a key symbol in the current layout, else of its place on
// the keyboard; 0 for none.
KeyCode codeOf(uint32_t keysym) {
  if (keysym == 0) return 0;
  KeyCode code = XKeysymToKeycode(connection, keysym);
  return code != 0 ? code : static_cast<KeyCode>(keymap::positionOf(keysym));
}

void fakeKey(KeyCode code, bool down) { XTestFakeKeyEvent(connection, code, down, CurrentTime); }

std::string chordsFile;  // the user's paste chords by application

terminals::Choices chosenChords() { return terminals::choicesInFile(chordsFile); }

// The chord the window in front pastes with.
terminals::Chord chordInFront() {
  std::string cls, instance;
  xwindows::classOf(connection, xwindows::active(connection), &cls, &instance);
  return terminals::pasteChord({cls, instance}, chosenChords());
}

// The paste chord goes down, or up. Going down it lifts what the user still
// holds of the hotkey: its modifiers, put back once the chord is up, and V
// itself (the paste stack's hotkey has one), whose press would not count
// while it is down.
void pasteChord(terminals::Chord chord, bool down) {
  if (!connect() || !hasXTest) return;
  KeyCode key = codeOf(chord == terminals::Chord::kShiftInsert ? XK_Insert : XK_v);
  if (key == 0) return;
  if (down) {
    pressed.clear();
    if (chord != terminals::Chord::kShiftInsert)
      pressed.push_back(XKeysymToKeycode(connection, XK_Control_L));
    if (chord != terminals::Chord::kControlV)
      pressed.push_back(XKeysymToKeycode(connection, XK_Shift_L));
    char held[32];
    XQueryKeymap(connection, held);
    liftedModifiers.clear();
    for (int code = 8; code < 256; code++) {
      if (!((held[code / 8] >> (code % 8)) & 1)) continue;
      if (modifierOfCode(static_cast<KeyCode>(code)) != 0) {
        liftedModifiers.push_back(static_cast<KeyCode>(code));
        fakeKey(static_cast<KeyCode>(code), false);
      } else if (code == key) {
        fakeKey(key, false);
      }
    }
    for (KeyCode c : pressed) fakeKey(c, true);
    fakeKey(key, true);
  } else {
    fakeKey(key, false);
    for (auto c = pressed.rbegin(); c != pressed.rend(); ++c) fakeKey(*c, false);
    pressed.clear();
    for (KeyCode c : liftedModifiers) fakeKey(c, true);
    liftedModifiers.clear();
  }
  XFlush(connection);
}

class X11Keys : public platform::Keys {
 public:
  bool registerHotkey(int32_t id, const platform::Accelerator& accelerator) override {
    if (!connect()) return false;
    Grab grab;
    grab.code = codeOf(accelerator.keysym);
    grab.mods = keymap::xModifiers(accelerator.modifiers, modifierBits);
    if (grab.code == 0) return false;
    bool taken = grabAllLocks(grab);
    drainSoon();
    if (!taken) return false;
    grabs[id] = grab;
    return true;
  }

  void unregisterHotkey(int32_t id) override {
    auto it = grabs.find(id);
    if (it == grabs.end()) return;
    ungrabAllLocks(it->second);
    XFlush(connection);
    grabs.erase(it);
  }

  void watchInput(bool on) override {
    connect();
    watching = on;
  }

  int64_t keysAndClicks() override { return keyDowns + leftClicks; }

  // A paste is done when the window in front has read the clipboard: until
  // then what comes next (the paste stack's next card) must not replace it.
  void sendPaste() override {
    bool wait = !platform::mainThread().isMainThread();
    if (wait) desktop::waitForHandBack();
    int64_t before = desktop::clipboardFetches();
    terminals::Chord chord = terminals::Chord::kControlV;
    platform::sync([&] {
      if (!connect()) return;
      chord = chordInFront();
      drainSoon();  // the round trips may have queued events
      if (terminals::pastesPrimary(chord)) desktop::offerPrimary();
    });
    platform::sync([&] { pasteChord(chord, true); });
    platform::sync([&] { pasteChord(chord, false); });
    if (!wait) return;
    auto deadline = std::chrono::steady_clock::now() + kPasteReadWait;
    while (desktop::clipboardFetches() <= before && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // The paste keystroke needs XTest, not a permission.
  bool canSendKeys(bool) override {
    if (xtestKnown < 0) platform::sync([] { connect(); });
    return xtestKnown == 1;
  }
};

}  // namespace

namespace desktop {

void handHeldKeysTo(unsigned long panel) {
  if (!holding || connection == nullptr) return;
  holdFor = panel;
  XSelectInput(connection, holdFor, FocusChangeMask);
  armHoldTimer(kHoldForFocusMs, true);
  // It may have the focus already.
  ::Window focus;
  int revert;
  XGetInputFocus(connection, &focus, &revert);
  if (focus == holdFor)
    endHold(true);
  else
    drainSoon();  // the round trip may have queued events
}

void dropHeldKeys() {
  if (connection != nullptr) endHold(false);
}

platform::Keys* newKeys(const std::string& chords) {
  chordsFile = chords;
  return new X11Keys;
}

}  // namespace desktop
