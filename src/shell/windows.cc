// The panel (a floating strip along the bottom of the screen that holds the
// pointer) and the settings window, each with a web view on the page.
#include <algorithm>
#include <atomic>
#include <string>

#include "bridge.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

// The panel: it takes the keyboard without activating the app, and hides
// itself (through the core) as soon as it loses it.
struct CBPanel {
  std::atomic<platform::WindowId> window{0};  // read from any thread
  platform::WebViewId web = 0;

  static bool canBecomeKeyWindow() { return true; }
  static void resignKeyWindow() { goMenu(CB_TAG_HIDE); }
};

// The settings window's delegate: closing the window removes the Dock icon
// and the main menu.
struct CBWinDelegate {
  static void windowWillClose() { platform::setActivationPolicy(platform::Policy::kAccessory); }
};

CBPanel panel;
platform::WindowId settingsWindow = 0;

// With the origin at the bottom left, a screen's top row lies on its top
// edge: the left and top edges are inside, the right and bottom ones not.
bool contains(const platform::Rect& r, const platform::Point& p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y > r.y && p.y <= r.y + r.height;
}

// Along the bottom of the visible area of the screen that holds the
// pointer (the last such screen; the main screen when none does).
platform::Rect panelFrame(int32_t height) {
  platform::Screen screen = platform::mainScreen();
  platform::Point pointer = platform::pointerLocation();
  for (const platform::Screen& s : platform::screens())
    if (contains(s.frame, pointer)) screen = s;
  const platform::Rect& v = screen.visibleFrame;
  return {v.x + 12, v.y + 12, v.width - 24, std::min<double>(height, v.height - 40)};
}

void showPanel(const std::string& url, const std::string& script, int32_t height) {
  platform::Rect frame = panelFrame(height);
  platform::WindowId window = panel.window;
  if (window != 0) {
    platform::runScript(panel.web, script);
  } else {
    platform::WindowLook look;
    look.frame = frame;
    look.style = platform::kStyleNonactivatingPanel;
    look.panel = true;
    look.level = 25;
    look.opaque = false;
    look.clearBackground = true;
    look.shadow = true;
    look.hidesOnDeactivate = false;
    look.collection = platform::kJoinAllSpaces | platform::kFullScreenAuxiliary;
    look.canBecomeKey = &CBPanel::canBecomeKeyWindow;
    look.resignedKey = &CBPanel::resignKeyWindow;
    window = platform::makeWindow(look);
    panel.web = platform::makeWebView({0, 0, frame.width, frame.height}, false, true);
    platform::setContentView(window, panel.web);
    platform::load(panel.web, url);
    panel.window = window;
  }
  platform::setFrame(window, frame, true);
  platform::makeKeyAndOrderFront(window);
  platform::makeFirstResponder(window, panel.web);
}

void showSettings(const std::string& url) {
  if (settingsWindow == 0) {
    platform::WindowLook look;
    look.frame = {0, 0, 940, 680};
    look.style = platform::kStyleTitled | platform::kStyleClosable |
                 platform::kStyleMiniaturizable | platform::kStyleResizable;
    look.title = "Vantory";
    look.releasedWhenClosed = false;
    look.minWidth = 780;
    look.minHeight = 540;
    look.willClose = &CBWinDelegate::windowWillClose;
    settingsWindow = platform::makeWindow(look);
    platform::WebViewId web =
        platform::makeWebView(platform::contentBounds(settingsWindow), true, true);
    platform::addSubview(settingsWindow, web);
    platform::center(settingsWindow);
    // After centring, so that a saved frame replaces the centred one.
    platform::setFrameAutosaveName(settingsWindow, "VYRMainWindow");
    platform::load(web, url);
  }
  platform::MenuId menu = platform::mainMenu();
  if (menu == 0 || platform::itemCount(menu) <= 1) installMainMenu();
  platform::setActivationPolicy(platform::Policy::kRegular);
  platform::makeKeyAndOrderFront(settingsWindow);
  platform::activateIgnoringOthers();
}

}  // namespace

void forgetWindows() {
  panel.window = 0;
  panel.web = 0;
  settingsWindow = 0;
}

}  // namespace shell

extern "C" {

void cbPanelShow(const char* url, const char* script, int32_t height) {
  std::string u = shell::copyOf(url), s = shell::copyOf(script);
  platform::notePanelShow(u, s, height);
  platform::async([u, s, height] { shell::showPanel(u, s, height); });
}

void cbPanelHide(void) {
  platform::sync([] {
    if (shell::panel.window != 0) platform::orderOut(shell::panel.window);
  });
}

int32_t cbPanelVisible(void) {
  platform::WindowId window = shell::panel.window;
  return window != 0 && platform::isVisible(window) ? 1 : 0;
}

int32_t cbPanelKey(void) {
  platform::WindowId window = shell::panel.window;
  return window != 0 && platform::isVisible(window) && platform::isKey(window) ? 1 : 0;
}

void cbPanelRefresh(void) {
  platform::async([] {
    platform::WindowId window = shell::panel.window;
    if (window != 0 && platform::isVisible(window))
      platform::runScript(shell::panel.web, "window.cbRefresh && cbRefresh()");
  });
}

void cbShowWindow(const char* url) {
  std::string u = shell::copyOf(url);
  platform::noteWindowShow(u);
  platform::async([u] { shell::showSettings(u); });
}

}  // extern "C"
