// Screens, the pointer, windows and web views of the desktop backend, on
// GTK 3 and WebKitGTK. Main thread, except where a comment says "any
// thread". Coordinates follow the platform layer: origin at the bottom left
// of the primary monitor, y upwards, in GTK's logical pixels.
#pragma once
#include <string>
#include <vector>

#include "shell/platform.h"

namespace ui {

std::vector<platform::Screen> screens();
platform::Screen mainScreen();
platform::Point pointerLocation();

platform::WindowId makeWindow(const platform::WindowLook& look);
platform::Rect contentBounds(platform::WindowId window);
void center(platform::WindowId window);
// Saved places live in window-places.json in the data folder.
void setFrameAutosaveName(platform::WindowId window, const std::string& name);
void setFrame(platform::WindowId window, platform::Rect frame, bool display);
void makeKeyAndOrderFront(platform::WindowId window);
void orderOut(platform::WindowId window);
bool isVisible(platform::WindowId window);  // any thread
bool isKey(platform::WindowId window);      // any thread

platform::WebViewId makeWebView(platform::Rect frame, bool drawsBackground, bool resizes);
void setContentView(platform::WindowId window, platform::WebViewId view);
void addSubview(platform::WindowId window, platform::WebViewId view);
void makeFirstResponder(platform::WindowId window, platform::WebViewId view);
void load(platform::WebViewId view, const std::string& url);
void runScript(platform::WebViewId view, const std::string& script);

// Any thread (not the main one): after a panel was hidden while it had the
// keyboard, waits until the window that was active before it has the focus
// back, at most about 300 ms.
void waitForHandBack();

}  // namespace ui
