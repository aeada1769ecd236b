// The desktop backend: the platform layer on GTK 3 and X11. Its methods are
// defined by subject, each file keeping its own state:
//   loop.cc       the main thread on the GLib main loop, the application
//   menu.cc       menus and the status item (an AppIndicator)
//   clipboard.cc  the pasteboard on the X CLIPBOARD selection
//   workspace.cc  the front application, opening addresses, alerts, notes
//   ui.cc         screens, the pointer, windows and web views
//   keyboard.cc   hot keys, input monitors and counts, posted keys
// Everything but the calls marked "any thread" in platform.h runs on the
// main thread, the one that called start().
#pragma once
#include <string>

#include "shell/backend.h"

namespace platform {

class LinuxDesktop : public Backend {
 public:
  void makeApplication() override;
  bool isMainThread() override;
  void async(std::function<void()> work) override;
  void runLoop() override;
  void terminate() override;
  void repeatEvery(double seconds, std::function<void()> fire) override;
  void setActivationPolicy(Policy policy) override;
  void activateIgnoringOthers() override;
  void onReopen(std::function<void()> handler) override;
  MenuId newMenu(const std::string& title) override;
  MenuItemId addMenuItem(MenuId menu, const std::string& title, const std::string& action,
                         const std::string& key) override;
  void addSeparator(MenuId menu) override;
  void setItemTag(MenuItemId item, int32_t tag) override;
  int32_t itemTag(MenuItemId item) override;
  void setItemTarget(MenuItemId item, std::function<void(MenuItemId sender)> target) override;
  void setItemTitle(MenuItemId item, const std::string& title) override;
  void setSubmenu(MenuItemId item, MenuId submenu) override;
  MenuItemId itemWithTag(MenuId menu, int32_t tag) override;
  int itemCount(MenuId menu) override;
  MenuId mainMenu() override;
  void setMainMenu(MenuId menu) override;
  void makeStatusItem() override;
  void setStatusMenu(MenuId menu) override;
  void setStatusSymbol(const std::string& name, bool isTemplate,
                       const std::string& description) override;
  std::vector<Screen> screens() override;
  Screen mainScreen() override;
  Point pointerLocation() override;
  WindowId makeWindow(const WindowLook& look) override;
  Rect contentBounds(WindowId window) override;
  void center(WindowId window) override;
  void setFrameAutosaveName(WindowId window, const std::string& name) override;
  void setFrame(WindowId window, Rect frame, bool display) override;
  void makeKeyAndOrderFront(WindowId window) override;
  void orderOut(WindowId window) override;
  bool isVisible(WindowId window) override;
  bool isKey(WindowId window) override;
  WebViewId makeWebView(Rect frame, bool drawsBackground, bool resizes) override;
  void setContentView(WindowId window, WebViewId view) override;
  void addSubview(WindowId window, WebViewId view) override;
  void makeFirstResponder(WindowId window, WebViewId view) override;
  void load(WebViewId view, const std::string& url) override;
  void runScript(WebViewId view, const std::string& script) override;
  int64_t changeCount() override;
  std::vector<std::string> types() override;
  bool readData(const std::string& type, std::string* bytes) override;
  bool readString(std::string* text) override;
  std::vector<std::string> fileURLs() override;
  void clearContents() override;
  void setData(const std::string& type, const std::string& bytes) override;
  void setString(const std::string& text) override;
  Image loadImage(const std::string& path) override;
  void writeObjects(const std::vector<std::string>& fileURLs, const Image* image) override;
  void onPasteboardChange(std::function<void()> handler) override;
  Application frontApplication() override;
  void openURL(const std::string& url) override;
  void installHotKeyHandler(std::function<void(uint32_t signature, uint32_t id)> handler) override;
  bool registerHotKey(int32_t keyCode, uint32_t modifiers, uint32_t signature, uint32_t id,
                      HotKeyRef* ref) override;
  void unregisterHotKey(HotKeyRef ref) override;
  MonitorId addGlobalMonitor(uint64_t mask,
                             std::function<void(const InputEvent&)> handler) override;
  MonitorId addLocalMonitor(uint64_t mask, std::function<void(const InputEvent&)> handler) override;
  void removeMonitor(MonitorId monitor) override;
  int64_t eventCount(EventSource source, EventType type) override;
  void postKey(EventSource source, int32_t keyCode, bool down, uint64_t flags) override;
  bool accessibilityTrusted(bool prompt) override;
  void runAlert(const std::string& message, const std::string& informative) override;
  void noteWrite(int32_t kind, const std::string& text, const std::string& imagePath,
                 const std::string& rtfPath, const std::string& htmlPath,
                 const std::string& files) override;
  void notePanelShow(const std::string& url, const std::string& script, int32_t height) override;
  void noteWindowShow(const std::string& url) override;
  void noteMenuTitle(int32_t tag, const std::string& title) override;
  void noteIcon(int32_t paused) override;
};

}  // namespace platform

namespace desktop {

// The folder of the program's own icons (normal and paused), empty when none
// is found.
std::string iconFolder();

}  // namespace desktop
