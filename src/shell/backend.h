// The backend under the platform layer: one implementation of every function
// of platform.h. The free functions of platform.h forward to the backend in
// use, which is the simulated one (sim/) until useBackend picks another.
// Pick the backend once, at start-up, before anything calls the layer.
#pragma once
#include "shell/platform.h"

namespace platform {

// Every member is pure virtual, so each backend implements the whole platform layer. useBackend
// takes only a raw pointer, so the caller owns the backend, and it must outlive every call that
// reaches it.
class Backend {
 public:
  // Virtual so that a backend deleted through this base runs its own destructor.
  virtual ~Backend() = default;

  virtual void makeApplication() = 0;
  virtual bool isMainThread() = 0;
  // Takes the work by value, so the backend can hold it and run it after the call returns.
  virtual void async(std::function<void()> work) = 0;
  virtual void runLoop() = 0;
  virtual void terminate() = 0;
  // The interval is a double of seconds, so fractions of a second can be asked for.
  virtual void repeatEvery(double seconds, std::function<void()> fire) = 0;
  virtual void setActivationPolicy(Policy policy) = 0;
  virtual void activateIgnoringOthers() = 0;
  virtual void onReopen(std::function<void()> handler) = 0;
  // Menus, items, windows, web views and monitors come back as the ids of platform.h. A caller
  // passes these ids to the later calls that take them, such as addMenuItem, setItemTag, center or
  // load.
  virtual MenuId newMenu(const std::string& title) = 0;
  virtual MenuItemId addMenuItem(MenuId menu, const std::string& title, const std::string& action,
                                 const std::string& key) = 0;
  virtual void addSeparator(MenuId menu) = 0;
  virtual void setItemTag(MenuItemId item, int32_t tag) = 0;
  virtual int32_t itemTag(MenuItemId item) = 0;
  // The target receives the sender's id. One callback can therefore serve several items and tell
  // them apart by reading their tags through itemTag.
  virtual void setItemTarget(MenuItemId item, std::function<void(MenuItemId sender)> target) = 0;
  virtual void setItemTitle(MenuItemId item, const std::string& title) = 0;
  virtual void setSubmenu(MenuItemId item, MenuId submenu) = 0;
  // This is the lookup that pairs with setItemTag: it finds an item of a menu by the tag set on
  // it.
  virtual MenuItemId itemWithTag(MenuId menu, int32_t tag) = 0;
  virtual int itemCount(MenuId menu) = 0;
  virtual MenuId mainMenu() = 0;
  virtual void setMainMenu(MenuId menu) = 0;
  virtual void makeStatusItem() = 0;
  virtual void setStatusMenu(MenuId menu) = 0;
  virtual void setStatusSymbol(const std::string& name, bool isTemplate,
                               const std::string& description) = 0;
  virtual std::vector<Screen> screens() = 0;
  virtual Screen mainScreen() = 0;
  virtual Point pointerLocation() = 0;
  virtual WindowId makeWindow(const WindowLook& look) = 0;
  virtual Rect contentBounds(WindowId window) = 0;
  virtual void center(WindowId window) = 0;
  virtual void setFrameAutosaveName(WindowId window, const std::string& name) = 0;
  virtual void setFrame(WindowId window, Rect frame, bool display) = 0;
  virtual void makeKeyAndOrderFront(WindowId window) = 0;
  virtual void orderOut(WindowId window) = 0;
  virtual bool isVisible(WindowId window) = 0;
  virtual bool isKey(WindowId window) = 0;
  virtual WebViewId makeWebView(Rect frame, bool drawsBackground, bool resizes) = 0;
  virtual void setContentView(WindowId window, WebViewId view) = 0;
  virtual void addSubview(WindowId window, WebViewId view) = 0;
  virtual void makeFirstResponder(WindowId window, WebViewId view) = 0;
  virtual void load(WebViewId view, const std::string& url) = 0;
  virtual void runScript(WebViewId view, const std::string& script) = 0;
  virtual int64_t changeCount() = 0;
  virtual std::vector<std::string> types() = 0;
  // types lists what the pasteboard holds. readData takes one of those type names, fills bytes and
  // reports success through its bool, as readString does for plain text.
  virtual bool readData(const std::string& type, std::string* bytes) = 0;
  virtual bool readString(std::string* text) = 0;
  virtual std::vector<std::string> fileURLs() = 0;
  virtual void clearContents() = 0;
  virtual void setData(const std::string& type, const std::string& bytes) = 0;
  virtual void setString(const std::string& text) = 0;
  virtual Image loadImage(const std::string& path) = 0;
  virtual void writeObjects(const std::vector<std::string>& fileURLs, const Image* image) = 0;
  virtual void onPasteboardChange(std::function<void()> handler) = 0;
  virtual Application frontApplication() = 0;
  virtual void openURL(const std::string& url) = 0;
  virtual void installHotKeyHandler(
      std::function<void(uint32_t signature, uint32_t id)> handler) = 0;
  // The ref written through the last argument is what unregisterHotKey later takes. The signature
  // and id are the pair that the installed hotkey handler receives.
  virtual bool registerHotKey(int32_t keyCode, uint32_t modifiers, uint32_t signature, uint32_t id,
                              HotKeyRef* ref) = 0;
  virtual void unregisterHotKey(HotKeyRef ref) = 0;
  // Both monitors return an id that removeMonitor takes. The mask selects which input events reach
  // the handler.
  virtual MonitorId addGlobalMonitor(uint64_t mask,
                                     std::function<void(const InputEvent&)> handler) = 0;
  virtual MonitorId addLocalMonitor(uint64_t mask,
                                    std::function<void(const InputEvent&)> handler) = 0;
  virtual void removeMonitor(MonitorId monitor) = 0;
  virtual int64_t eventCount(EventSource source, EventType type) = 0;
  virtual void postKey(EventSource source, int32_t keyCode, bool down, uint64_t flags) = 0;
  virtual bool accessibilityTrusted(bool prompt) = 0;
  virtual void runAlert(const std::string& message, const std::string& informative) = 0;
  // The note calls carry what the core asked, with the same fields as asked::Write,
  // asked::PanelShow and asked::Record, so that a backend can record the requests for tests.
  virtual void noteWrite(int32_t kind, const std::string& text, const std::string& imagePath,
                         const std::string& rtfPath, const std::string& htmlPath,
                         const std::string& files) = 0;
  virtual void notePanelShow(const std::string& url, const std::string& script, int32_t height) = 0;
  virtual void noteWindowShow(const std::string& url) = 0;
  virtual void noteMenuTitle(int32_t tag, const std::string& title) = 0;
  virtual void noteIcon(int32_t paused) = 0;
};

// Makes backend the one in use; null goes back to the simulated one. The
// backend must live as long as the process.
void useBackend(Backend* backend);

// The simulated backend (sim/).
Backend* simulatedBackend();

}  // namespace platform
