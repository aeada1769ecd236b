// The panel (a strip along the bottom of the screen that holds the pointer)
// and the settings window, each showing the page.
#include <algorithm>
#include <atomic>
#include <string>

#include "bridge.h"
#include "shell/asked.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

using platform::Window;

const char kRefreshScript[] = "window.cbRefresh && cbRefresh()";

// The settings window's menus: the application's, then editing, whose
// commands go to the page.
const std::vector<platform::MenuItem> kWindowMenu = {
    {"", "", "", {{"Hide Vantory", "hide", "h", {}}, {"Close Window", "close", "w", {}}}},
    {"Edit",
     "",
     "",
     {{"Cut", "cut", "x", {}},
      {"Copy", "copy", "c", {}},
      {"Paste", "paste", "v", {}},
      {"Select All", "selectAll", "a", {}}}},
};

// Shows asked for that the main thread has not made yet. The panel counts
// as shown from the moment it is asked for, so that a second press of the
// hotkey while it is still opening hides it rather than opening it again.
std::atomic<int> showsOnTheirWay{0};

// Main thread.
bool panelMade = false;
bool settingsMade = false;
bool windowMenuSet = false;

// With the origin at the bottom left, a screen's top row lies on its top
// edge: the left and top edges are inside, the right and bottom ones not.
bool contains(const platform::Rect& r, const platform::Point& p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y > r.y && p.y <= r.y + r.height;
}

// The screen that holds the pointer (the last such screen), or, where the
// desktop does not say where the pointer is, the one with the focus; else
// the main screen.
platform::Screen activeScreen() {
  std::vector<platform::Screen> screens = platform::workspace().screens();
  if (screens.empty()) return platform::Screen();
  platform::Screen screen = screens[0];
  platform::Point pointer;
  if (platform::workspace().pointer(&pointer)) {
    for (const platform::Screen& s : screens)
      if (contains(s.frame, pointer)) screen = s;
    return screen;
  }
  for (const platform::Screen& s : screens)
    if (s.focused) return s;
  return screen;
}

// Along the bottom of the visible area of the active screen.
platform::Rect panelFrame(int32_t height) {
  const platform::Rect& v = activeScreen().visibleFrame;
  return {v.x + 12, v.y + 12, v.width - 24, std::min<double>(height, v.height - 40)};
}

// The page is loaded once; later shows run the script in it.
void showPanel(const std::string& url, const std::string& script, int32_t height) {
  platform::Rect frame = panelFrame(height);
  if (!panelMade) {
    platform::WindowLook look;
    look.frame = frame;
    platform::windows().make(Window::kPanel, look, url);
    panelMade = true;
  } else {
    platform::windows().runScript(Window::kPanel, script);
  }
  platform::windows().place(Window::kPanel, frame);
  platform::windows().show(Window::kPanel);
}

// Made once, centred on the main screen; a place remembered from before
// replaces that.
void showSettings(const std::string& url) {
  if (!settingsMade) {
    std::vector<platform::Screen> screens = platform::workspace().screens();
    platform::Rect v = screens.empty() ? platform::Rect() : screens[0].visibleFrame;
    platform::WindowLook look;
    look.frame = {v.x + (v.width - 940) / 2, v.y + (v.height - 680) / 2, 940, 680};
    look.minWidth = 780;
    look.minHeight = 540;
    look.title = "Vantory";
    look.placeName = "VYRMainWindow";
    platform::windows().make(Window::kSettings, look, url);
    settingsMade = true;
  }
  if (!windowMenuSet) {
    platform::tray().setWindowMenu(kWindowMenu);
    windowMenuSet = true;
  }
  platform::windows().show(Window::kSettings);
}

}  // namespace

void makePanelAhead(const std::string& url) {
  if (panelMade) return;
  platform::WindowLook look;
  look.frame = panelFrame(330);
  platform::windows().make(Window::kPanel, look, url);
  panelMade = true;
}

void forgetWindows() { panelMade = settingsMade = windowMenuSet = false; }

}  // namespace shell

namespace platform {

// The panel hides (through the core) as soon as it loses the keyboard.
void keyboardLost(Window which) {
  if (which == Window::kPanel) goMenu(CB_TAG_HIDE);
}

}  // namespace platform

extern "C" {

void cbPanelShow(const char* url, const char* script, int32_t height) {
  std::string u = shell::copyOf(url), s = shell::copyOf(script);
  asked::note([&](asked::Record* r) { r->panelShows.push_back({u, s, height}); });
  shell::showsOnTheirWay++;
  platform::mainThread().post([u, s, height] {
    shell::showPanel(u, s, height);
    shell::showsOnTheirWay--;
  });
}

void cbPanelHide(void) {
  platform::sync([] { platform::windows().hide(platform::Window::kPanel); });
}

int32_t cbPanelVisible(void) {
  return shell::showsOnTheirWay > 0 || platform::windows().isShown(platform::Window::kPanel);
}

int32_t cbPanelKey(void) {
  return platform::windows().isShown(platform::Window::kPanel) &&
         platform::windows().hasKeyboard(platform::Window::kPanel);
}

void cbPanelRefresh(void) {
  platform::mainThread().post([] {
    if (platform::windows().isShown(platform::Window::kPanel))
      platform::windows().runScript(platform::Window::kPanel, shell::kRefreshScript);
  });
}

void cbShowWindow(const char* url) {
  std::string u = shell::copyOf(url);
  asked::note([&](asked::Record* r) { r->windowShows.push_back(u); });
  platform::mainThread().post([u] { shell::showSettings(u); });
}

}  // extern "C"
