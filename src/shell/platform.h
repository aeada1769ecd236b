// The platform layer under the native half: the few services of the desktop
// that the status menu, pasteboard, panel, settings window, hot keys and
// keyboard need, in our own words. One backend implements all of it (the
// simulated one in sim/). Pictures are decoded by shell/picture.h.
//
// Objects (menus, items, windows, web views, hot keys, monitors) are numbered
// handles; 0 is none. Everything runs on the main thread unless its comment
// says "any thread". Callbacks given to the layer are called on the main
// thread.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Screen coordinates: the origin at the bottom left, in points.
struct Point {
  double x = 0, y = 0;
};
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// --- The main thread, its queue and timers ---

// Makes the application object; the calling thread becomes the main thread.
void makeApplication();
bool isMainThread();  // any thread
// Any thread: queues work on the main thread; queued work runs in order.
void async(std::function<void()> work);
// Any thread: runs work on the main thread and returns when it is done
// (directly when called there).
void sync(const std::function<void()>& work);
// Serves the main thread's queue and timers until the process ends.
void runLoop();
// Ends the application and the process (status 0).
void terminate();
// Calls fire every `seconds` on the main thread, for the life of the process.
void repeatEvery(double seconds, std::function<void()> fire);

// --- The application ---

enum class Policy { kAccessory, kRegular };  // no Dock icon / Dock icon and main menu
void setActivationPolicy(Policy policy);
void activateIgnoringOthers();
void onReopen(std::function<void()> handler);  // the system asks the running app to reopen

// --- Menus and the status item ---

using MenuId = int;
using MenuItemId = int;
MenuId newMenu(const std::string& title);
// Adds an item; `action` names what it does when it has no target of its own
// (sent to the focused view: "cut", "copy", "paste", "selectAll", "hide",
// "close"); `key` is its key equivalent with Command, empty for none.
MenuItemId addMenuItem(MenuId menu, const std::string& title, const std::string& action,
                       const std::string& key);
void addSeparator(MenuId menu);
void setItemTag(MenuItemId item, int32_t tag);
int32_t itemTag(MenuItemId item);
// The target is called with the item when the user picks it.
void setItemTarget(MenuItemId item, std::function<void(MenuItemId sender)> target);
void setItemTitle(MenuItemId item, const std::string& title);
void setSubmenu(MenuItemId item, MenuId submenu);
MenuItemId itemWithTag(MenuId menu, int32_t tag);  // 0 when none
int itemCount(MenuId menu);
MenuId mainMenu();  // 0 when the application has none
void setMainMenu(MenuId menu);

// The status item: a variable-length item in the menu bar showing a symbol.
void makeStatusItem();
void setStatusMenu(MenuId menu);
// A system symbol by name; a template symbol is tinted by the menu bar.
// Nothing happens before the status item exists.
void setStatusSymbol(const std::string& name, bool isTemplate, const std::string& description);

// --- Screens and the pointer ---

struct Screen {
  Rect frame;
  Rect visibleFrame;  // without the menu bar and the Dock
};
std::vector<Screen> screens();  // in the system's order
Screen mainScreen();
Point pointerLocation();

// --- Windows and web views ---

using WindowId = int;
using WebViewId = int;

enum : uint32_t {
  kStyleTitled = 1,
  kStyleClosable = 2,
  kStyleMiniaturizable = 4,
  kStyleResizable = 8,
  kStyleNonactivatingPanel = 128,
};
enum : uint32_t { kJoinAllSpaces = 1, kFullScreenAuxiliary = 256 };

// What a window is when it is made; unset hooks keep the platform's default.
struct WindowLook {
  Rect frame;  // the content rectangle
  uint32_t style = 0;
  bool panel = false;  // a panel: takes the keyboard without activating the app
  std::string title;
  bool releasedWhenClosed = true;
  double minWidth = 0, minHeight = 0;
  int level = 0;
  bool opaque = true;
  bool clearBackground = false;
  bool shadow = true;
  bool hidesOnDeactivate = false;
  uint32_t collection = 0;
  std::function<bool()> canBecomeKey;  // default: only titled windows can
  std::function<void()> resignedKey;   // after it lost the keyboard to another window or app
  std::function<void()> willClose;     // the user closes it (it is then only hidden)
};
WindowId makeWindow(const WindowLook& look);
Rect contentBounds(WindowId window);  // the content view's bounds: origin 0, 0
void center(WindowId window);
// Names the window's saved frame: a frame saved under the name replaces the
// current one, and later moves are saved under it.
void setFrameAutosaveName(WindowId window, const std::string& name);
void setFrame(WindowId window, Rect frame, bool display);
void makeKeyAndOrderFront(WindowId window);
void orderOut(WindowId window);
bool isVisible(WindowId window);  // any thread
bool isKey(WindowId window);      // any thread

// A web view; `resizes` makes it follow its window's width and height.
WebViewId makeWebView(Rect frame, bool drawsBackground, bool resizes);
void setContentView(WindowId window, WebViewId view);  // the view is the content
void addSubview(WindowId window, WebViewId view);      // the view goes into the content
void makeFirstResponder(WindowId window, WebViewId view);
void load(WebViewId view, const std::string& url);
void runScript(WebViewId view, const std::string& script);  // does not wait for a result

// --- The general pasteboard ---

// Type names.
extern const char* const kPlainText;
extern const char* const kRTF;
extern const char* const kHTML;
extern const char* const kPNG;
extern const char* const kTIFF;
extern const char* const kFileURL;

int64_t changeCount();
std::vector<std::string> types();
bool readData(const std::string& type, std::string* bytes);  // false when absent
bool readString(std::string* text);                          // the plain text; false when absent
// The file URLs on the pasteboard (no other URLs), each as its path (empty
// for a URL without one).
std::vector<std::string> fileURLs();
void clearContents();
void setData(const std::string& type, const std::string& bytes);
void setString(const std::string& text);
// An image object made from a picture file; `loaded` is false when the file
// is no picture.
struct Image {
  bool loaded = false;
  std::string bytes;
};
Image loadImage(const std::string& path);
// Writes file URLs (by path) and then an image (when given) in one call.
void writeObjects(const std::vector<std::string>& fileURLs, const Image* image);
// Calls handler on the main thread soon after another application changed
// the pasteboard, so it is read before the next timer tick. A backend that
// cannot tell leaves it to the timer.
void onPasteboardChange(std::function<void()> handler);

// --- The workspace ---

struct Application {
  std::string name;    // localized name, empty when none
  std::string bundle;  // bundle identifier, empty when none
};
Application frontApplication();
void openURL(const std::string& url);

// --- Hot keys ---

using HotKeyRef = int64_t;
// Installs the handler of hot-key presses: the signature and id of the key.
void installHotKeyHandler(std::function<void(uint32_t signature, uint32_t id)> handler);
// Registers keyCode with Carbon-style modifiers; false when the system
// refuses (the combination is taken).
bool registerHotKey(int32_t keyCode, uint32_t modifiers, uint32_t signature, uint32_t id,
                    HotKeyRef* ref);
void unregisterHotKey(HotKeyRef ref);

// --- Input events ---

enum class EventType { kLeftMouseDown = 1, kRightMouseDown = 3, kKeyDown = 10, kFlagsChanged = 12 };
// Modifier flags of an event.
enum : uint64_t {
  kFlagCapsLock = 1ull << 16,
  kFlagShift = 1ull << 17,
  kFlagControl = 1ull << 18,
  kFlagOption = 1ull << 19,
  kFlagCommand = 1ull << 20,
  kFlagFunction = 1ull << 23,
};
struct InputEvent {
  EventType type = EventType::kKeyDown;
  uint64_t flags = 0;
  double timestamp = 0;  // seconds
};
using MonitorId = int;
// `mask` has bit n set for the event type numbered n. A global monitor sees
// events sent to other applications; a local one sees this application's
// own events, which pass on unchanged.
MonitorId addGlobalMonitor(uint64_t mask, std::function<void(const InputEvent&)> handler);
MonitorId addLocalMonitor(uint64_t mask, std::function<void(const InputEvent&)> handler);
void removeMonitor(MonitorId monitor);

// Event states: what the session as a whole has seen, and the hardware.
enum class EventSource { kCombinedSession, kHID };
// Any thread: the system's count of events of a type from a state.
int64_t eventCount(EventSource source, EventType type);
// Any thread: posts a key event from a source at the hardware event tap.
void postKey(EventSource source, int32_t keyCode, bool down, uint64_t flags);
// Any thread: whether the process may post keystrokes; with prompt the
// system also offers to grant it.
bool accessibilityTrusted(bool prompt);

// --- Alerts ---

// Shows a modal alert with the framework's default button; returns when the
// user dismisses it.
void runAlert(const std::string& message, const std::string& informative);

// --- What the core asked for ---
// The native half reports some requests of the core as they arrive, before
// any work; the simulated backend keeps them for tests, others ignore them.
// Any thread.
void noteWrite(int32_t kind, const std::string& text, const std::string& imagePath,
               const std::string& rtfPath, const std::string& htmlPath, const std::string& files);
void notePanelShow(const std::string& url, const std::string& script, int32_t height);
void noteWindowShow(const std::string& url);
void noteMenuTitle(int32_t tag, const std::string& title);
void noteIcon(int32_t paused);

}  // namespace platform
