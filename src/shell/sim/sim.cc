// The test accessors of the simulated backend (sim.h).
#include "shell/sim/sim.h"

#include <functional>

#include "bridge.h"
#include "shell/native.h"
#include "shell/sim/loop.h"
#include "shell/sim/state.h"

namespace sim {
namespace {

template <typename F>
auto with(F f) {
  std::lock_guard<std::mutex> guard(lock());
  return f(desktop());
}

std::vector<MenuEntry> entries(const Desktop& d, platform::MenuId menu) {
  std::vector<MenuEntry> list;
  auto found = d.menus.find(menu);
  if (found == d.menus.end()) return list;
  for (platform::MenuItemId id : found->second.items) {
    const Item& item = d.items.at(id);
    list.push_back(
        {item.tag, item.title, item.action, item.key, item.separator, entries(d, item.submenu)});
  }
  return list;
}

// The first window that is (or is not) a panel.
WindowState windowState(bool isPanel) {
  return with([&](Desktop& d) {
    WindowState state;
    for (const auto& [id, w] : d.windows) {
      if (w.look.panel != isPanel) continue;
      state.exists = true;
      state.look = w.look;
      state.frame = w.frame;
      state.visible = w.visible;
      state.key = d.keyWindow == id;
      state.autosaveName = w.autosaveName;
      if (w.content) {
        state.url = d.webViews[w.content].url;
        state.scripts = d.webViews[w.content].scripts;
      }
      state.webViewFocused = w.content != 0 && w.responder == w.content;
      break;
    }
    return state;
  });
}

platform::WindowId firstWindow(Desktop& d, bool isPanel) {
  for (const auto& [id, w] : d.windows)
    if (w.look.panel == isPanel) return id;
  return 0;
}

}  // namespace

void reset() {
  platform::sync([] {
    shell::forget();
    with([](Desktop& d) { d = Desktop(); });
  });
  forgetTimers();
  forgetTermination();
}

std::vector<WriteRequest> writes() {
  return with([](Desktop& d) { return d.writes; });
}

int pasteKeys() {
  return with([](Desktop& d) {
    int n = 0;
    for (const PostedKey& k : d.posted)
      if (k.key == 9 && k.down && (k.flags & platform::kFlagCommand)) n++;
    return n;
  });
}

void setTrusted(int32_t trusted) {
  with([&](Desktop& d) { d.trusted = trusted != 0; });
}

int trustedPrompts() {
  return with([](Desktop& d) { return d.prompts; });
}

std::vector<PanelShow> panelShows() {
  return with([](Desktop& d) { return d.panelShows; });
}

int panelHides() {
  return with([](Desktop& d) { return d.panelHides; });
}

int panelRefreshes() {
  int n = 0;
  for (const std::string& script : panel().scripts)
    if (script == "window.cbRefresh && cbRefresh()") n++;
  return n;
}

void setPanelKey(bool key) {
  platform::sync([key] {
    std::function<void()> resigned;
    with([&](Desktop& d) {
      platform::WindowId id = firstWindow(d, true);
      if (id == 0) return;
      Window& w = d.windows[id];
      if (!key && d.keyWindow == id) {
        d.keyWindow = 0;
        resigned = w.look.resignedKey;
      } else if (key && w.visible && d.keyWindow != id) {
        if (d.keyWindow != 0) resigned = d.windows[d.keyWindow].look.resignedKey;
        d.keyWindow = id;
      }
    });
    if (resigned) resigned();
  });
}

std::vector<std::string> windowShows() {
  return with([](Desktop& d) { return d.windowShows; });
}

std::vector<std::string> openedURLs() {
  return with([](Desktop& d) { return d.openedURLs; });
}

std::vector<std::string> alerts() {
  return with([](Desktop& d) { return d.alerts; });
}

std::map<int32_t, std::string> menuTitles() {
  return with([](Desktop& d) { return d.menuTitles; });
}

int32_t icon() {
  return with([](Desktop& d) { return d.icon; });
}

bool quitRequested() { return terminated(); }

std::map<int32_t, Hotkey> hotkeys() {
  return with([](Desktop& d) {
    std::map<int32_t, Hotkey> table;
    for (const auto& [ref, r] : d.hotKeys)
      table[static_cast<int32_t>(r.id)] = {r.key, maskOfCarbon(r.modifiers), r.signature};
    return table;
  });
}

void refuseHotkey(int32_t key, int32_t mods) {
  with([&](Desktop& d) { d.refused.push_back({key, carbonModifiers(mods)}); });
}

int32_t doubleTapMods() {
  int32_t mask = 0;
  platform::sync([&] { mask = shell::doubleTapMask(); });
  return mask;
}

void launchShell() {
  startMainLoop();
  platform::sync(shell::launch);
}

void copy(const std::map<std::string, std::string>& data, const std::vector<std::string>& files) {
  with([&](Desktop& d) {
    d.pasteboard = data;
    d.files = files;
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
  return with([](Desktop& d) { return entries(d, d.statusMenu); });
}

std::vector<MenuEntry> mainMenu() {
  return with([](Desktop& d) { return entries(d, d.mainMenu); });
}

std::string statusSymbol() {
  return with([](Desktop& d) { return d.symbol; });
}

void pick(int32_t tag) {
  platform::sync([tag] {
    platform::MenuItemId sender = 0;
    std::function<void(platform::MenuItemId)> target;
    with([&](Desktop& d) {
      for (platform::MenuItemId id : d.menus[d.statusMenu].items)
        if (!d.items[id].separator && d.items[id].tag == tag) {
          sender = id;
          target = d.items[id].target;
        }
    });
    if (target) target(sender);
  });
}

void reopen() {
  platform::sync([] {
    std::function<void()> handler = with([](Desktop& d) { return d.reopen; });
    if (handler) handler();
  });
}

bool regularApp() {
  return with([](Desktop& d) { return d.regular; });
}

WindowState panel() { return windowState(true); }

WindowState settingsWindow() { return windowState(false); }

void closeSettingsWindow() {
  platform::sync([] {
    std::function<void()> willClose;
    platform::WindowId id = with([&](Desktop& d) {
      platform::WindowId found = firstWindow(d, false);
      if (found) willClose = d.windows[found].look.willClose;
      return found;
    });
    if (id == 0) return;
    if (willClose) willClose();
    platform::orderOut(id);
  });
}

void setScreens(const std::vector<platform::Screen>& screens) {
  with([&](Desktop& d) { d.screens = screens; });
}

void movePointer(platform::Point where) {
  with([&](Desktop& d) { d.pointer = where; });
}

namespace {
void count(Desktop& d, platform::EventType type) {
  using platform::EventSource;
  if (type == platform::EventType::kKeyDown) {
    d.counters[{EventSource::kCombinedSession, type}]++;
    d.counters[{EventSource::kHID, type}]++;
  } else if (type == platform::EventType::kLeftMouseDown) {
    d.counters[{EventSource::kCombinedSession, type}]++;
  }
}
}  // namespace

void sendEvent(const platform::InputEvent& event) {
  platform::sync([&] {
    std::vector<std::function<void(const platform::InputEvent&)>> handlers;
    with([&](Desktop& d) {
      count(d, event.type);
      for (const auto& [id, m] : d.monitors)
        if (m.global && (m.mask >> static_cast<int>(event.type)) & 1) handlers.push_back(m.handler);
    });
    for (auto& handler : handlers) handler(event);
  });
}

void countEvent(platform::EventType type) {
  with([&](Desktop& d) { count(d, type); });
}

void pressHotKey(int32_t key, int32_t mods) {
  platform::sync([&] {
    std::function<void(uint32_t, uint32_t)> handler;
    uint32_t signature = 0, id = 0;
    with([&](Desktop& d) {
      for (const auto& [ref, r] : d.hotKeys)
        if (r.key == key && r.modifiers == carbonModifiers(mods)) {
          handler = d.hotKeyHandler;
          signature = r.signature;
          id = r.id;
        }
    });
    if (handler) handler(signature, id);
  });
}

std::vector<PostedKey> postedKeys() {
  return with([](Desktop& d) { return d.posted; });
}

}  // namespace sim
