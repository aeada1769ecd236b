// What the simulated Mac holds, shared by its groups (desktop.cc) and the
// test accessors (sim.cc). Guarded by lock(); never call back into the
// native half while holding it.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/platform.h"
#include "shell/sim/sim.h"

namespace sim {

// The four-character signature of our hot-key IDs: "VYRL".
const uint32_t kSignature = ('V' << 24) | ('Y' << 16) | ('R' << 8) | 'L';

struct MacWindow {
  WindowLook look;
  platform::Rect frame;
  bool visible = false;
  std::string autosaveName;
  std::string url;
  std::vector<std::string> scripts;
  bool webViewFocused = false;
};

struct Desktop {
  // The application, its status item and menus.
  bool regular = false;
  bool statusItem = false;
  std::vector<MenuEntry> statusMenu, mainMenu;
  std::string symbol;

  // Screens and windows.
  std::vector<platform::Screen> screens{{{0, 0, 1440, 900}, {0, 80, 1440, 795}}};
  platform::Point pointer{720, 450};
  std::map<platform::Window, MacWindow> windows;
  std::optional<platform::Window> keyWindow;
  std::map<std::string, platform::Rect> savedFrames;
  int panelHides = 0;

  // The pasteboard, with its change count and the two the shell keeps: the
  // one the timer saw last and the one right after our own last write.
  int64_t changeCount = 0, lastChangeCount = -1, ownChangeCount = -1;
  std::map<std::string, std::string> pasteboard;
  std::vector<std::string> files;
  platform::Application front;
  std::vector<std::string> openedURLs;

  // Hot keys by id, input, counters, keystrokes, trust.
  std::map<int32_t, platform::Accelerator> hotKeys;
  std::vector<platform::Accelerator> refused;
  bool monitoring = false;
  std::map<std::pair<EventSource, EventType>, int64_t> counters;
  std::vector<PostedKey> posted;
  bool trusted = false;
  int prompts = 0;

  std::vector<std::string> alerts;
};

std::mutex& lock();
Desktop& desktop();  // only with lock() held

// The groups of the platform layer that live in desktop.cc, and the main
// thread's (loop.cc).
platform::Clipboard* clipboardGroup();
platform::Windows* windowsGroup();
platform::Tray* trayGroup();
platform::Keys* keysGroup();
platform::Workspace* workspaceGroup();
platform::MainThread* mainThreadGroup();

}  // namespace sim
