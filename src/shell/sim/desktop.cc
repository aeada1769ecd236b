// The simulated desktop behind the platform layer: menus, windows, screens,
// the pasteboard, hot keys, input events and alerts, all in memory.
#include <cstdio>
#include <functional>

#include "shell/picture.h"
#include "shell/platform.h"
#include "shell/sim/loop.h"
#include "shell/sim/simulated.h"
#include "shell/sim/state.h"

namespace sim {

// The one mutex behind the whole simulated desktop; every Simulated method takes it through
// with().
std::mutex& lock() {
  static std::mutex mu;
  return mu;
}

// The single in-memory desktop; touch it only while holding lock().
Desktop& desktop() {
  static Desktop d;
  return d;
}

// Maps mask bits 1, 2, 4 and 8 to the flags 256, 512, 2048 and 4096 and drops other bits; e.g. 9
// becomes 256 | 4096 = 4352.
uint32_t carbonModifiers(int32_t mods) {
  return (mods & 1 ? 256u : 0u) | (mods & 2 ? 512u : 0u) | (mods & 4 ? 2048u : 0u) |
         (mods & 8 ? 4096u : 0u);
}

// The inverse of carbonModifiers; other flag bits are ignored, so 4352 gives back 9.
int32_t maskOfCarbon(uint32_t modifiers) {
  return (modifiers & 256 ? 1 : 0) | (modifiers & 512 ? 2 : 0) | (modifiers & 2048 ? 4 : 0) |
         (modifiers & 4096 ? 8 : 0);
}

}  // namespace sim

namespace platform {
namespace {

using Guard = std::lock_guard<std::mutex>;

// Runs f with the desktop under its lock.
template <typename F>
auto with(F f) {
  // The lock is held for the whole call of f. Because std::mutex is not recursive, f must not call
  // with() or another Simulated method, and callbacks stored in the desktop must be run after
  // with() returns.
  Guard guard(sim::lock());
  return f(sim::desktop());
}

// A look's own predicate wins; without one, only titled windows can take the keyboard.
bool canBecomeKey(const sim::Window& w) {
  if (w.look.canBecomeKey) return w.look.canBecomeKey();
  return (w.look.style & kStyleTitled) != 0;
}

}  // namespace

// --- The application ---

void Simulated::setActivationPolicy(Policy policy) {
  // Only the regular policy marks the app as regular; any other policy clears the flag.
  with([&](sim::Desktop& d) { d.regular = policy == Policy::kRegular; });
}

// Activation has no effect in the simulation.
void Simulated::activateIgnoringOthers() {}

// Replaces any earlier handler.
void Simulated::onReopen(std::function<void()> handler) {
  with([&](sim::Desktop& d) { d.reopen = std::move(handler); });
}

// --- Menus and the status item ---

MenuId Simulated::newMenu(const std::string& title) {
  // One counter, next, issues the ids of menus, items, windows, web views, hot key refs and
  // monitors, so ids of different kinds never coincide.
  return with([&](sim::Desktop& d) {
    int id = d.next++;
    d.menus[id].title = title;
    return id;
  });
}

MenuItemId Simulated::addMenuItem(MenuId menu, const std::string& title, const std::string& action,
                       const std::string& key) {
  return with([&](sim::Desktop& d) {
    int id = d.next++;
    // A new item starts untagged, not a separator, with no target and no submenu, and is appended
    // to its menu.
    d.items[id] = {title, action, key, 0, false, nullptr, 0};
    d.menus[menu].items.push_back(id);
    return id;
  });
}

void Simulated::addSeparator(MenuId menu) {
  with([&](sim::Desktop& d) {
    int id = d.next++;
    // operator[] creates a default item, and only the separator flag is set.
    d.items[id].separator = true;
    d.menus[menu].items.push_back(id);
  });
}

void Simulated::setItemTag(MenuItemId item, int32_t tag) {
  with([&](sim::Desktop& d) { d.items[item].tag = tag; });
}

int32_t Simulated::itemTag(MenuItemId item) {
  // count() is checked first, so asking about an unknown item returns 0 without creating an entry.
  return with([&](sim::Desktop& d) { return d.items.count(item) ? d.items[item].tag : 0; });
}

void Simulated::setItemTarget(MenuItemId item, std::function<void(MenuItemId)> target) {
  with([&](sim::Desktop& d) { d.items[item].target = std::move(target); });
}

void Simulated::setItemTitle(MenuItemId item, const std::string& title) {
  with([&](sim::Desktop& d) { d.items[item].title = title; });
}

void Simulated::setSubmenu(MenuItemId item, MenuId submenu) {
  with([&](sim::Desktop& d) { d.items[item].submenu = submenu; });
}

// Separators are skipped even when their tag matches; 0 means no item has the tag.
MenuItemId Simulated::itemWithTag(MenuId menu, int32_t tag) {
  return with([&](sim::Desktop& d) {
    for (MenuItemId id : d.menus[menu].items)
      if (!d.items[id].separator && d.items[id].tag == tag) return id;
    return 0;
  });
}

int Simulated::itemCount(MenuId menu) {
  return with([&](sim::Desktop& d) { return static_cast<int>(d.menus[menu].items.size()); });
}

MenuId Simulated::mainMenu() {
  return with([](sim::Desktop& d) { return d.mainMenu; });
}

void Simulated::setMainMenu(MenuId menu) {
  with([&](sim::Desktop& d) { d.mainMenu = menu; });
}

void Simulated::makeStatusItem() {
  with([](sim::Desktop& d) { d.statusItem = true; });
}

void Simulated::setStatusMenu(MenuId menu) {
  with([&](sim::Desktop& d) { d.statusMenu = menu; });
}

// Only the name is kept, and only once the status item exists; the template flag and description
// are not stored.
void Simulated::setStatusSymbol(const std::string& name, bool isTemplate, const std::string& description) {
  with([&](sim::Desktop& d) {
    if (d.statusItem) d.symbol = name;
  });
}

// --- Screens and the pointer ---

std::vector<Screen> Simulated::screens() {
  return with([](sim::Desktop& d) { return d.screens; });
}

Screen Simulated::mainScreen() {
  // The first screen counts as the main one; with no screens a default Screen is returned.
  return with([](sim::Desktop& d) { return d.screens.empty() ? Screen() : d.screens[0]; });
}

Point Simulated::pointerLocation() {
  return with([](sim::Desktop& d) { return d.pointer; });
}

// --- Windows and web views ---

WindowId Simulated::makeWindow(const WindowLook& look) {
  // The window's frame starts as the look's frame.
  return with([&](sim::Desktop& d) {
    int id = d.next++;
    d.windows[id].look = look;
    d.windows[id].frame = look.frame;
    return id;
  });
}

// The content area is the frame's size at origin 0,0.
Rect Simulated::contentBounds(WindowId window) {
  return with([&](sim::Desktop& d) {
    const Rect& f = d.windows[window].frame;
    return Rect{0, 0, f.width, f.height};
  });
}

// Centres on the first screen's visible frame. For example, visible x 0 and width 1440 with a
// window 940 wide gives x = 250.
void Simulated::center(WindowId window) {
  with([&](sim::Desktop& d) {
    Rect screen = d.screens.empty() ? Rect() : d.screens[0].visibleFrame;
    Rect& f = d.windows[window].frame;
    f.x = screen.x + (screen.width - f.width) / 2;
    f.y = screen.y + (screen.height - f.height) / 2;
  });
}

void Simulated::setFrameAutosaveName(WindowId window, const std::string& name) {
  with([&](sim::Desktop& d) {
    sim::Window& w = d.windows[window];
    w.autosaveName = name;
    // A frame already saved under the name wins over the current one. Otherwise the current frame
    // is saved, so the next window with that name opens where this one last was.
    auto saved = d.savedFrames.find(name);
    if (saved != d.savedFrames.end())
      w.frame = saved->second;
    else
      d.savedFrames[name] = w.frame;
  });
}

// Every frame change is saved under the autosave name. A content view marked as resizing is made
// to fill the new size; display is ignored.
void Simulated::setFrame(WindowId window, Rect frame, bool display) {
  with([&](sim::Desktop& d) {
    sim::Window& w = d.windows[window];
    w.frame = frame;
    if (!w.autosaveName.empty()) d.savedFrames[w.autosaveName] = frame;
    if (w.content && d.webViews[w.content].resizes)
      d.webViews[w.content].frame = {0, 0, frame.width, frame.height};
  });
}

// What is needed is gathered under the lock, and the previous key window's resignedKey runs only
// after the lock is released. This lets the callback call back into the backend.
void Simulated::makeKeyAndOrderFront(WindowId window) {
  std::function<void()> resigned;
  std::string address;
  with([&](sim::Desktop& d) {
    sim::Window& w = d.windows[window];
    w.visible = true;
    if (!w.look.panel && w.content) address = d.webViews[w.content].url;
    // The window is still shown, but the keyboard does not move when it is already key or cannot
    // become key, and no resign callback runs.
    if (d.keyWindow == window || !canBecomeKey(w)) return;
    if (d.keyWindow != 0) resigned = d.windows[d.keyWindow].look.resignedKey;
    d.keyWindow = window;
  });
  if (resigned) resigned();
  // So that a person can open the settings in a browser.
  if (!address.empty() && !sim::testMode()) {
    std::printf("Vantory settings: %s\n", address.c_str());
    std::fflush(stdout);
  }
}

// A panel hide is counted only when a visible panel is hidden, so hiding twice counts once.
void Simulated::orderOut(WindowId window) {
  with([&](sim::Desktop& d) {
    sim::Window& w = d.windows[window];
    if (w.visible && w.look.panel) d.panelHides++;
    w.visible = false;
    // The window loses the keyboard without being told (no resignedKey).
    if (d.keyWindow == window) d.keyWindow = 0;
  });
}

bool Simulated::isVisible(WindowId window) {
  return with([&](sim::Desktop& d) {
    // find() keeps a query about an unknown window from creating one.
    auto w = d.windows.find(window);
    return w != d.windows.end() && w->second.visible;
  });
}

bool Simulated::isKey(WindowId window) {
  // Id 0 is never reported as key, even while no window holds the keyboard.
  return with([&](sim::Desktop& d) { return window != 0 && d.keyWindow == window; });
}

WebViewId Simulated::makeWebView(Rect frame, bool drawsBackground, bool resizes) {
  return with([&](sim::Desktop& d) {
    int id = d.next++;
    d.webViews[id] = {frame, drawsBackground, resizes, "", {}};
    return id;
  });
}

void Simulated::setContentView(WindowId window, WebViewId view) {
  with([&](sim::Desktop& d) { d.windows[window].content = view; });
}

// Same as setContentView here: a window holds one view, and a later one replaces it.
void Simulated::addSubview(WindowId window, WebViewId view) {
  with([&](sim::Desktop& d) { d.windows[window].content = view; });
}

void Simulated::makeFirstResponder(WindowId window, WebViewId view) {
  with([&](sim::Desktop& d) { d.windows[window].responder = view; });
}

void Simulated::load(WebViewId view, const std::string& url) {
  with([&](sim::Desktop& d) { d.webViews[view].url = url; });
}

void Simulated::runScript(WebViewId view, const std::string& script) {
  with([&](sim::Desktop& d) { d.webViews[view].scripts.push_back(script); });
}

// --- The general pasteboard ---

int64_t Simulated::changeCount() {
  return with([](sim::Desktop& d) { return d.changeCount; });
}

// Data types come in sorted map order, and the file URL type is appended once when any file is
// present.
std::vector<std::string> Simulated::types() {
  return with([](sim::Desktop& d) {
    std::vector<std::string> list;
    for (const auto& [type, bytes] : d.pasteboard) list.push_back(type);
    if (!d.files.empty()) list.push_back(kFileURL);
    return list;
  });
}

// On a miss, false is returned and *bytes is left as it was.
bool Simulated::readData(const std::string& type, std::string* bytes) {
  return with([&](sim::Desktop& d) {
    auto found = d.pasteboard.find(type);
    if (found == d.pasteboard.end()) return false;
    *bytes = found->second;
    return true;
  });
}

bool Simulated::readString(std::string* text) { return readData(kPlainText, text); }

std::vector<std::string> Simulated::fileURLs() {
  return with([](sim::Desktop& d) { return d.files; });
}

// The only place here that advances changeCount; setData and writeObjects do not, so a clear
// followed by writes counts as one change.
void Simulated::clearContents() {
  with([](sim::Desktop& d) {
    d.pasteboard.clear();
    d.files.clear();
    d.changeCount++;
  });
}

void Simulated::setData(const std::string& type, const std::string& bytes) {
  with([&](sim::Desktop& d) { d.pasteboard[type] = bytes; });
}

void Simulated::setString(const std::string& text) { setData(kPlainText, text); }

Image Simulated::loadImage(const std::string& path) { return shell::imageFromFile(path); }

// Files are appended after any already present, and the image, when given, is stored as PNG bytes.
void Simulated::writeObjects(const std::vector<std::string>& fileURLs, const Image* image) {
  with([&](sim::Desktop& d) {
    d.files.insert(d.files.end(), fileURLs.begin(), fileURLs.end());
    if (image) d.pasteboard[kPNG] = image->bytes;
  });
}

// Only the timer reads the simulated pasteboard.
void Simulated::onPasteboardChange(std::function<void()> handler) {}

// --- The workspace ---

Application Simulated::frontApplication() {
  // Returns whatever front application the desktop holds.
  return with([](sim::Desktop& d) { return d.front; });
}

void Simulated::openURL(const std::string& url) {
  with([&](sim::Desktop& d) { d.openedURLs.push_back(url); });
}

// --- Hot keys ---

void Simulated::installHotKeyHandler(std::function<void(uint32_t, uint32_t)> handler) {
  with([&](sim::Desktop& d) { d.hotKeyHandler = std::move(handler); });
}

bool Simulated::registerHotKey(int32_t keyCode, uint32_t modifiers, uint32_t signature, uint32_t id,
                    HotKeyRef* ref) {
  // A refused combination or one another ref holds fails before a ref is issued, and *ref is left
  // untouched.
  return with([&](sim::Desktop& d) {
    for (const auto& [k, m] : d.refused)
      if (k == keyCode && m == modifiers) return false;
    for (const auto& [other, r] : d.hotKeys)
      if (r.key == keyCode && r.modifiers == modifiers) return false;
    *ref = d.next++;
    d.hotKeys[*ref] = {keyCode, modifiers, signature, id};
    return true;
  });
}

void Simulated::unregisterHotKey(HotKeyRef ref) {
  // Erasing an unknown ref does nothing.
  with([&](sim::Desktop& d) { d.hotKeys.erase(ref); });
}

// --- Input events ---

MonitorId Simulated::addGlobalMonitor(uint64_t mask, std::function<void(const InputEvent&)> handler) {
  // The flag marks the monitor as global; addLocalMonitor stores false.
  return with([&](sim::Desktop& d) {
    int id = d.next++;
    d.monitors[id] = {true, mask, std::move(handler)};
    return id;
  });
}

MonitorId Simulated::addLocalMonitor(uint64_t mask, std::function<void(const InputEvent&)> handler) {
  return with([&](sim::Desktop& d) {
    int id = d.next++;
    d.monitors[id] = {false, mask, std::move(handler)};
    return id;
  });
}

void Simulated::removeMonitor(MonitorId monitor) {
  with([&](sim::Desktop& d) { d.monitors.erase(monitor); });
}

int64_t Simulated::eventCount(EventSource source, EventType type) {
  // operator[] makes a never-counted pair read as 0.
  return with([&](sim::Desktop& d) { return d.counters[{source, type}]; });
}

void Simulated::postKey(EventSource source, int32_t keyCode, bool down, uint64_t flags) {
  with([&](sim::Desktop& d) { d.posted.push_back({source, keyCode, down, flags}); });
}

// Every call that asks to prompt is counted, whatever the current trust.
bool Simulated::accessibilityTrusted(bool prompt) {
  return with([&](sim::Desktop& d) {
    if (prompt) d.prompts++;
    return d.trusted;
  });
}

// --- Alerts ---

void Simulated::runAlert(const std::string& message, const std::string& informative) {
  // Only the informative text is recorded; both parts are echoed to stderr.
  with([&](sim::Desktop& d) { d.alerts.push_back(informative); });
  std::fprintf(stderr, "%s: %s\n", message.c_str(), informative.c_str());
  std::fflush(stderr);
}

// --- What the core asked for ---

void Simulated::noteWrite(int32_t kind, const std::string& text, const std::string& imagePath,
               const std::string& rtfPath, const std::string& htmlPath, const std::string& files) {
  // These note* methods record what the core asked for and do not change the desktop itself.
  with([&](sim::Desktop& d) {
    d.writes.push_back({kind, text, imagePath, rtfPath, htmlPath, files});
  });
}

void Simulated::notePanelShow(const std::string& url, const std::string& script, int32_t height) {
  with([&](sim::Desktop& d) { d.panelShows.push_back({url, script, height}); });
}

void Simulated::noteWindowShow(const std::string& url) {
  with([&](sim::Desktop& d) { d.windowShows.push_back(url); });
}

void Simulated::noteMenuTitle(int32_t tag, const std::string& title) {
  with([&](sim::Desktop& d) { d.menuTitles[tag] = title; });
}

void Simulated::noteIcon(int32_t paused) {
  with([&](sim::Desktop& d) { d.icon = paused; });
}

Backend* simulatedBackend() {
  // Allocated on the first call and never deleted; every call returns the same object.
  static Simulated* backend = new Simulated;
  return backend;
}

}  // namespace platform
