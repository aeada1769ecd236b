// The test accessors of the simulated backend (sim.h).
#include "shell/sim/sim.h"

#include <functional>

#include "bridge.h"
#include "shell/mac_keys.h"
#include "shell/native.h"
#include "shell/sim/loop.h"
#include "shell/sim/state.h"

namespace sim {
namespace {

using platform::Window;

template <typename F>
auto with(F f) {
  // Holds lock() only while f runs and returns f's result; f must not call with again or call into
  // the native half, because the lock is a plain std::mutex.
  std::lock_guard<std::mutex> guard(lock());
  return f(desktop());
}

// Copies the window's fields under the lock; for a window not in the map, the state comes back
// with exists false and every other field at its default.
WindowState windowState(Window which) {
  return with([&](Desktop& d) {
    WindowState state;
    auto found = d.windows.find(which);
    if (found == d.windows.end()) return state;
    const MacWindow& w = found->second;
    state.exists = true;
    state.look = w.look;
    state.frame = w.frame;
    state.visible = w.visible;
    state.key = d.keyWindow == which;
    state.autosaveName = w.autosaveName;
    state.url = w.url;
    state.scripts = w.scripts;
    state.webViewFocused = w.webViewFocused;
    return state;
  });
}

// The event flags of a modifier change as the modifiers held; Caps Lock and
// Function are none of them.
platform::Modifiers heldOf(uint64_t flags) {
  // Caps Lock and Function are never tested, so flags of kFlagShift | kFlagCapsLock give only
  // CB_MOD_SHIFT.
  int32_t mask = (flags & kFlagCommand ? CB_MOD_COMMAND : 0) |
                 (flags & kFlagShift ? CB_MOD_SHIFT : 0) |
                 (flags & kFlagOption ? CB_MOD_OPTION : 0) |
                 (flags & kFlagControl ? CB_MOD_CONTROL : 0);
  return mackeys::modifiersOf(mask);
}

}  // namespace

void reset() {
  // Clears the native half and the desktop together in one call on the main thread, then clears
  // the timers and the quit flag under loop.cc's own mutex.
  platform::sync([] {
    shell::forget();
    with([](Desktop& d) { d = Desktop(); });
    asked::forget();
  });
  forgetTimers();
  forgetTermination();
}

std::vector<WriteRequest> writes() { return asked::copy().writes; }

int pasteKeys() {
  return with([](Desktop& d) {
    int n = 0;
    for (const PostedKey& k : d.posted)
      if (k.key == 9 && k.down && (k.flags & kFlagCommand)) n++;
    return n;
  });
}

void setTrusted(int32_t trusted) {
  with([&](Desktop& d) { d.trusted = trusted != 0; });
}

int trustedPrompts() {
  return with([](Desktop& d) { return d.prompts; });
}

std::vector<PanelShow> panelShows() { return asked::copy().panelShows; }

int panelHides() {
  return with([](Desktop& d) { return d.panelHides; });
}

int panelRefreshes() {
  // Counts exact matches of this one script among everything the panel's web view ran; any other
  // script is not counted.
  int n = 0;
  for (const std::string& script : panel().scripts)
    if (script == "window.cbRefresh && cbRefresh()") n++;
  return n;
}

void setPanelKey(bool key) {
  platform::sync([key] {
    // resigned holds the window that lost the keyboard, and stays empty when nothing changes;
    // taking the keyboard needs the panel to exist and be visible.
    std::optional<Window> resigned;
    with([&](Desktop& d) {
      auto panel = d.windows.find(Window::kPanel);
      if (panel == d.windows.end()) return;
      if (!key && d.keyWindow == Window::kPanel) {
        d.keyWindow.reset();
        resigned = Window::kPanel;
      } else if (key && panel->second.visible && d.keyWindow != Window::kPanel) {
        // The previous key window may be none, in which case resigned stays empty and no
        // keyboardLost follows.
        resigned = d.keyWindow;
        d.keyWindow = Window::kPanel;
      }
    });
    // Called after with has returned, so lock() is free when the native half is entered.
    if (resigned) platform::keyboardLost(*resigned);
  });
}

std::vector<std::string> windowShows() { return asked::copy().windowShows; }

std::vector<std::string> openedURLs() {
  return with([](Desktop& d) { return d.openedURLs; });
}

std::vector<std::string> alerts() {
  return with([](Desktop& d) { return d.alerts; });
}

std::map<int32_t, std::string> menuTitles() { return asked::copy().menuTitles; }

int32_t icon() { return asked::copy().icon; }

bool quitRequested() { return terminated(); }

std::map<int32_t, Hotkey> hotkeys() {
  return with([](Desktop& d) {
    std::map<int32_t, Hotkey> table;
    for (const auto& [id, accelerator] : d.hotKeys) {
      Hotkey& h = table[id];
      // Every entry gets the same kSignature; the key code and mods come from converting the
      // stored accelerator.
      mackeys::macKeyOf(accelerator, &h.key, &h.mods);
      h.signature = kSignature;
    }
    return table;
  });
}

void refuseHotkey(int32_t key, int32_t mods) {
  with([&](Desktop& d) { d.refused.push_back(mackeys::acceleratorOf(key, mods)); });
}

int32_t doubleTapMods() {
  int32_t mask = 0;
  // The mask is read through sync, so it is fetched on the main thread and the call waits for it.
  platform::sync([&] { mask = shell::doubleTapMask(); });
  return mask;
}

void launchShell() {
  // startMainLoop returns at once if the loop thread is already running, so calling this again
  // does not start a second loop.
  startMainLoop();
  platform::sync(shell::launch);
}

void copy(const std::map<std::string, std::string>& data, const std::vector<std::string>& files) {
  with([&](Desktop& d) {
    d.pasteboard = data;
    d.files = files;
    // The count moves on every copy, even when the new content is the same as the old.
    d.changeCount++;
  });
}

std::map<std::string, std::string> pasteboard() {
  return with([](Desktop& d) { return d.pasteboard; });
}

std::vector<std::string> pasteboardFiles() {
  return with([](Desktop& d) { return d.files; });
}

int64_t changeCount() {
  return with([](Desktop& d) { return d.changeCount; });
}

void setFrontApp(const std::string& name, const std::string& bundle) {
  with([&](Desktop& d) { d.front = {name, bundle}; });
}

std::vector<MenuEntry> statusMenu() {
  return with([](Desktop& d) { return d.statusMenu; });
}

std::vector<MenuEntry> mainMenu() {
  return with([](Desktop& d) { return d.mainMenu; });
}

std::string statusSymbol() {
  return with([](Desktop& d) { return d.symbol; });
}

void pick(int32_t tag) {
  platform::sync([tag] {
    bool found = with([&](Desktop& d) {
      // Only top-level status-menu entries are searched, so submenu items and separators never
      // match and nothing is picked.
      for (const MenuEntry& e : d.statusMenu)
        if (!e.separator && e.tag == tag) return true;
      return false;
    });
    if (found) platform::rowPicked(tag);
  });
}

void reopen() {
  platform::sync([] { platform::reopenAsked(); });
}

bool regularApp() {
  return with([](Desktop& d) { return d.regular; });
}

WindowState panel() { return windowState(Window::kPanel); }

WindowState settingsWindow() { return windowState(Window::kSettings); }

// The window hides, and the app goes back to having no Dock icon.
void closeSettingsWindow() {
  platform::sync([] {
    bool made = with([](Desktop& d) {
      // With no settings window nothing changes; otherwise the app stops being regular and hide
      // runs after the lock is released.
      if (!d.windows.count(Window::kSettings)) return false;
      d.regular = false;
      return true;
    });
    if (made) platform::windows().hide(Window::kSettings);
  });
}

void setScreens(const std::vector<platform::Screen>& screens) {
  with([&](Desktop& d) { d.screens = screens; });
}

void movePointer(platform::Point where) {
  with([&](Desktop& d) { d.pointer = where; });
}

namespace {
void count(Desktop& d, EventType type) {
  // A key-down is counted for both sources, a left click only for the combined session, and every
  // other type is not counted.
  if (type == EventType::kKeyDown) {
    d.counters[{EventSource::kCombinedSession, type}]++;
    d.counters[{EventSource::kHID, type}]++;
  } else if (type == EventType::kLeftMouseDown) {
    d.counters[{EventSource::kCombinedSession, type}]++;
  }
}
}  // namespace

// The monitors see events sent to other applications while the double tap
// is armed.
void sendEvent(const InputEvent& event) {
  platform::sync([&] {
    bool monitored = with([&](Desktop& d) {
      // The event is counted even when no monitor is on; only d.monitoring decides whether the
      // native half hears of it.
      count(d, event.type);
      return d.monitoring;
    });
    if (!monitored) return;
    // Only flag changes are passed as modifiers; every other type, right clicks included, counts
    // as a key or click.
    if (event.type == EventType::kFlagsChanged)
      platform::modifiersChanged(heldOf(event.flags), event.timestamp);
    else
      platform::keyOrClickSeen();
  });
}

void countEvent(EventType type) {
  with([&](Desktop& d) { count(d, type); });
}

void pressHotKey(int32_t key, int32_t mods) {
  platform::sync([&] {
    platform::Accelerator pressed = mackeys::acceleratorOf(key, mods);
    std::optional<int32_t> id = with([&](Desktop& d) -> std::optional<int32_t> {
      // Looks through the map in id order and returns the lowest id with the same key and
      // modifiers; refused combinations are not checked here.
      for (const auto& [held, accelerator] : d.hotKeys)
        if (accelerator.keysym == pressed.keysym && accelerator.modifiers == pressed.modifiers)
          return held;
      return std::nullopt;
    });
    if (id) platform::hotkeyPressed(*id);
  });
}

std::vector<PostedKey> postedKeys() {
  return with([](Desktop& d) { return d.posted; });
}

}  // namespace sim
