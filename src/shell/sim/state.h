// What the simulated desktop holds, shared by the backend (desktop.cc) and
// the test accessors (sim.cc). Guarded by lock(); never call back into the
// native half while holding it.
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/platform.h"
#include "shell/sim/sim.h"

namespace sim {

struct Item {
  std::string title, action, key;
  int32_t tag = 0;
  bool separator = false;
  std::function<void(platform::MenuItemId)> target;
  platform::MenuId submenu = 0;
};

struct Menu {
  std::string title;
  std::vector<platform::MenuItemId> items;
};

struct Window {
  platform::WindowLook look;
  platform::Rect frame;
  bool visible = false;
  std::string autosaveName;
  platform::WebViewId content = 0;    // the web view in it
  platform::WebViewId responder = 0;  // the first responder
};

struct WebView {
  platform::Rect frame;
  bool drawsBackground = true, resizes = false;
  std::string url;
  std::vector<std::string> scripts;
};

struct Registration {
  int32_t key = 0;
  uint32_t modifiers = 0;
  uint32_t signature = 0, id = 0;
};

struct Monitor {
  bool global = false;
  uint64_t mask = 0;
  std::function<void(const platform::InputEvent&)> handler;
};

struct Desktop {
  int next = 1;  // the next handle of any kind

  // The application and its menus.
  bool regular = false;
  std::function<void()> reopen;
  std::map<platform::MenuId, Menu> menus;
  std::map<platform::MenuItemId, Item> items;
  platform::MenuId mainMenu = 0;
  bool statusItem = false;
  platform::MenuId statusMenu = 0;
  std::string symbol;

  // Screens, windows and web views.
  std::vector<platform::Screen> screens{{{0, 0, 1440, 900}, {0, 80, 1440, 795}}};
  platform::Point pointer{720, 450};
  std::map<platform::WindowId, Window> windows;
  std::map<platform::WebViewId, WebView> webViews;
  platform::WindowId keyWindow = 0;
  std::map<std::string, platform::Rect> savedFrames;
  int panelHides = 0;

  // The pasteboard and the workspace.
  int64_t changeCount = 0;
  std::map<std::string, std::string> pasteboard;
  std::vector<std::string> files;
  platform::Application front;
  std::vector<std::string> openedURLs;

  // Hot keys, monitors, counters, keystrokes, trust.
  std::function<void(uint32_t, uint32_t)> hotKeyHandler;
  std::map<platform::HotKeyRef, Registration> hotKeys;
  std::vector<std::pair<int32_t, uint32_t>> refused;  // key, Carbon modifiers
  std::map<platform::MonitorId, Monitor> monitors;
  std::map<std::pair<platform::EventSource, platform::EventType>, int64_t> counters;
  std::vector<PostedKey> posted;
  bool trusted = false;
  int prompts = 0;

  // Alerts and the core's requests.
  std::vector<std::string> alerts;
  std::vector<WriteRequest> writes;
  std::vector<PanelShow> panelShows;
  std::vector<std::string> windowShows;
  std::map<int32_t, std::string> menuTitles;
  int32_t icon = -1;
};

std::mutex& lock();
Desktop& desktop();  // only with lock() held

// Carbon-style modifiers of the bridge's modifier mask, as the system sees them.
uint32_t carbonModifiers(int32_t mods);
int32_t maskOfCarbon(uint32_t modifiers);

}  // namespace sim
