// The free functions of the platform layer, forwarded to the backend in use.
#include <condition_variable>
#include <mutex>
#include <utility>

#include "shell/backend.h"

namespace platform {
namespace {

Backend* current = nullptr;

Backend& use() { return current ? *current : *simulatedBackend(); }

}  // namespace

const char* const kPlainText = "public.utf8-plain-text";
const char* const kRTF = "public.rtf";
const char* const kHTML = "public.html";
const char* const kPNG = "public.png";
const char* const kTIFF = "public.tiff";
const char* const kFileURL = "public.file-url";

void useBackend(Backend* backend) { current = backend; }

void makeApplication() { use().makeApplication(); }
bool isMainThread() { return use().isMainThread(); }
void async(std::function<void()> work) { use().async(std::move(work)); }
// On the main thread the work runs at once (no deadlock); elsewhere it is
// queued and waited for.
void sync(const std::function<void()>& work) {
  if (isMainThread()) {
    work();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  async([&] {
    work();
    std::lock_guard<std::mutex> lock(m);
    finished = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return finished; });
}
void runLoop() { use().runLoop(); }
void terminate() { use().terminate(); }
void repeatEvery(double seconds, std::function<void()> fire) {
  use().repeatEvery(seconds, std::move(fire));
}
void setActivationPolicy(Policy policy) { use().setActivationPolicy(policy); }
void activateIgnoringOthers() { use().activateIgnoringOthers(); }
void onReopen(std::function<void()> handler) { use().onReopen(std::move(handler)); }
MenuId newMenu(const std::string& title) { return use().newMenu(title); }
MenuItemId addMenuItem(MenuId menu, const std::string& title, const std::string& action,
                       const std::string& key) {
  return use().addMenuItem(menu, title, action, key);
}
void addSeparator(MenuId menu) { use().addSeparator(menu); }
void setItemTag(MenuItemId item, int32_t tag) { use().setItemTag(item, tag); }
int32_t itemTag(MenuItemId item) { return use().itemTag(item); }
void setItemTarget(MenuItemId item, std::function<void(MenuItemId sender)> target) {
  use().setItemTarget(item, std::move(target));
}
void setItemTitle(MenuItemId item, const std::string& title) { use().setItemTitle(item, title); }
void setSubmenu(MenuItemId item, MenuId submenu) { use().setSubmenu(item, submenu); }
MenuItemId itemWithTag(MenuId menu, int32_t tag) { return use().itemWithTag(menu, tag); }
int itemCount(MenuId menu) { return use().itemCount(menu); }
MenuId mainMenu() { return use().mainMenu(); }
void setMainMenu(MenuId menu) { use().setMainMenu(menu); }
void makeStatusItem() { use().makeStatusItem(); }
void setStatusMenu(MenuId menu) { use().setStatusMenu(menu); }
void setStatusSymbol(const std::string& name, bool isTemplate, const std::string& description) {
  use().setStatusSymbol(name, isTemplate, description);
}
std::vector<Screen> screens() { return use().screens(); }
Screen mainScreen() { return use().mainScreen(); }
Point pointerLocation() { return use().pointerLocation(); }
WindowId makeWindow(const WindowLook& look) { return use().makeWindow(look); }
Rect contentBounds(WindowId window) { return use().contentBounds(window); }
void center(WindowId window) { use().center(window); }
void setFrameAutosaveName(WindowId window, const std::string& name) {
  use().setFrameAutosaveName(window, name);
}
void setFrame(WindowId window, Rect frame, bool display) { use().setFrame(window, frame, display); }
void makeKeyAndOrderFront(WindowId window) { use().makeKeyAndOrderFront(window); }
void orderOut(WindowId window) { use().orderOut(window); }
bool isVisible(WindowId window) { return use().isVisible(window); }
bool isKey(WindowId window) { return use().isKey(window); }
WebViewId makeWebView(Rect frame, bool drawsBackground, bool resizes) {
  return use().makeWebView(frame, drawsBackground, resizes);
}
void setContentView(WindowId window, WebViewId view) { use().setContentView(window, view); }
void addSubview(WindowId window, WebViewId view) { use().addSubview(window, view); }
void makeFirstResponder(WindowId window, WebViewId view) { use().makeFirstResponder(window, view); }
void load(WebViewId view, const std::string& url) { use().load(view, url); }
void runScript(WebViewId view, const std::string& script) { use().runScript(view, script); }
int64_t changeCount() { return use().changeCount(); }
std::vector<std::string> types() { return use().types(); }
bool readData(const std::string& type, std::string* bytes) { return use().readData(type, bytes); }
bool readString(std::string* text) { return use().readString(text); }
std::vector<std::string> fileURLs() { return use().fileURLs(); }
void clearContents() { use().clearContents(); }
void setData(const std::string& type, const std::string& bytes) { use().setData(type, bytes); }
void setString(const std::string& text) { use().setString(text); }
Image loadImage(const std::string& path) { return use().loadImage(path); }
void writeObjects(const std::vector<std::string>& fileURLs, const Image* image) {
  use().writeObjects(fileURLs, image);
}
void onPasteboardChange(std::function<void()> handler) {
  use().onPasteboardChange(std::move(handler));
}
Application frontApplication() { return use().frontApplication(); }
void openURL(const std::string& url) { use().openURL(url); }
void installHotKeyHandler(std::function<void(uint32_t signature, uint32_t id)> handler) {
  use().installHotKeyHandler(std::move(handler));
}
bool registerHotKey(int32_t keyCode, uint32_t modifiers, uint32_t signature, uint32_t id,
                    HotKeyRef* ref) {
  return use().registerHotKey(keyCode, modifiers, signature, id, ref);
}
void unregisterHotKey(HotKeyRef ref) { use().unregisterHotKey(ref); }
MonitorId addGlobalMonitor(uint64_t mask, std::function<void(const InputEvent&)> handler) {
  return use().addGlobalMonitor(mask, std::move(handler));
}
MonitorId addLocalMonitor(uint64_t mask, std::function<void(const InputEvent&)> handler) {
  return use().addLocalMonitor(mask, std::move(handler));
}
void removeMonitor(MonitorId monitor) { use().removeMonitor(monitor); }
int64_t eventCount(EventSource source, EventType type) { return use().eventCount(source, type); }
void postKey(EventSource source, int32_t keyCode, bool down, uint64_t flags) {
  use().postKey(source, keyCode, down, flags);
}
bool accessibilityTrusted(bool prompt) { return use().accessibilityTrusted(prompt); }
void runAlert(const std::string& message, const std::string& informative) {
  use().runAlert(message, informative);
}
void noteWrite(int32_t kind, const std::string& text, const std::string& imagePath,
               const std::string& rtfPath, const std::string& htmlPath, const std::string& files) {
  use().noteWrite(kind, text, imagePath, rtfPath, htmlPath, files);
}
void notePanelShow(const std::string& url, const std::string& script, int32_t height) {
  use().notePanelShow(url, script, height);
}
void noteWindowShow(const std::string& url) { use().noteWindowShow(url); }
void noteMenuTitle(int32_t tag, const std::string& title) { use().noteMenuTitle(tag, title); }
void noteIcon(int32_t paused) { use().noteIcon(paused); }

}  // namespace platform
