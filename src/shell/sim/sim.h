// The simulated backend of the native half, seen from tests: a Mac in
// memory, in the Mac's own terms (pasteboard types, key codes, event flags,
// window styles), with what the native half and the core asked of it
// (writes, keystrokes, windows, menu titles, hotkeys, alerts) and knobs to
// drive it. Everything here is safe from any thread.
//
// Outside tests the same backend runs the real program: cbRun's loop serves
// the main queue and reads the pasteboard every 0.3 s, alerts go to
// standard error, and the settings window prints its address to standard
// output. Under startMainLoop the pasteboard is read only through tick().
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shell/asked.h"
#include "shell/platform.h"

namespace sim {

// Runs the main thread's queue on a thread of its own, for tests that do not
// call cbRun. Operations that wait for the main thread need it (cbWrite,
// cbPanelHide, cbHotkey). Safe to call more than once.
void startMainLoop();
// Waits until everything queued on the main thread so far has run.
void drainMainQueue();
// Forgets everything recorded and puts every knob back to its default; the
// native half forgets its windows, hotkeys and double tap too.
void reset();

// One cbWrite, as it was asked for.
using WriteRequest = asked::Write;
std::vector<WriteRequest> writes();
int pasteKeys();  // how many paste keystrokes (Command-V down) were posted

// Whether the process may post keystrokes (cbTrusted); 0 by default.
void setTrusted(int32_t trusted);
int trustedPrompts();  // how many times cbTrusted(1) was called

// The panel and the settings window.
using PanelShow = asked::PanelShow;
std::vector<PanelShow> panelShows();  // every cbPanelShow, as asked
int panelHides();                     // how many times the panel went from shown to hidden
int panelRefreshes();        // how many times the panel's page was asked to reload its cards
void setPanelKey(bool key);  // the panel stops or starts being the key window
std::vector<std::string> windowShows();  // the address of every cbShowWindow
std::vector<std::string> openedURLs();
std::vector<std::string> alerts();

// The status menu.
std::map<int32_t, std::string> menuTitles();  // every cbMenuTitle, as asked: tag to last title
int32_t icon();                               // the last cbIcon value, -1 before any
bool quitRequested();

// Hotkeys: the registered id to key code and mods, refusals, the double tap.
struct Hotkey {
  int32_t key = 0;
  int32_t mods = 0;
  uint32_t signature = 0;  // the four characters of its hot-key ID
};
std::map<int32_t, Hotkey> hotkeys();
void refuseHotkey(int32_t key, int32_t mods);  // the system refuses this combination
int32_t doubleTapMods();

// --- Driving the native half itself ---

// Runs what cbRun does before its event loop (goReady included) on the main
// loop's thread; starts the loop when needed.
void launchShell();
// Reads the pasteboard once on the main thread, as its timer does, and waits.
void tick();

// The pasteboard's type names.
inline constexpr const char* kPlainText = "public.utf8-plain-text";
inline constexpr const char* kRTF = "public.rtf";
inline constexpr const char* kHTML = "public.html";
inline constexpr const char* kPNG = "public.png";
inline constexpr const char* kTIFF = "public.tiff";

// The pasteboard. `data` maps type names (kPlainText …, or any marker type,
// with empty data) to bytes; `files` are the paths of copied files (file
// URLs). Another application replaces the content: the change count moves.
void copy(const std::map<std::string, std::string>& data,
          const std::vector<std::string>& files = {});
std::map<std::string, std::string> pasteboard();  // the data now there, by type
std::vector<std::string> pasteboardFiles();       // the file URLs now there
int64_t changeCount();
void setFrontApp(const std::string& name, const std::string& bundle);

// The status item and the menus, as the backend holds them.
struct MenuEntry {
  int32_t tag = 0;
  std::string title, action, key;
  bool separator = false;
  std::vector<MenuEntry> submenu;
};
std::vector<MenuEntry> statusMenu();
std::vector<MenuEntry> mainMenu();  // empty when the app has none
std::string statusSymbol();         // the symbol's name, empty before any
void pick(int32_t tag);             // the user picks the status-menu item with this tag
void reopen();                      // the system asks the running app to reopen
bool regularApp();                  // the activation policy is regular (Dock icon)

// Windows, as AppKit makes them.
enum : uint32_t {
  kStyleTitled = 1,
  kStyleClosable = 2,
  kStyleMiniaturizable = 4,
  kStyleResizable = 8,
  kStyleNonactivatingPanel = 128,
};
enum : uint32_t { kJoinAllSpaces = 1, kFullScreenAuxiliary = 256 };
struct WindowLook {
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
};
struct WindowState {
  bool exists = false;
  WindowLook look;
  platform::Rect frame;
  bool visible = false, key = false;
  std::string autosaveName;
  std::string url;                   // loaded into its web view
  std::vector<std::string> scripts;  // run in its web view, in order
  bool webViewFocused = false;       // its web view is the first responder
};
WindowState panel();
WindowState settingsWindow();
void closeSettingsWindow();  // the user clicks the close button

// Screens (the first is the main screen) and the pointer. By default one
// screen of 1440 by 900 points with a visible frame of 0, 80, 1440, 795.
void setScreens(const std::vector<platform::Screen>& screens);
void movePointer(platform::Point where);

// Input events as AppKit numbers them, and their modifier flags.
enum class EventType { kLeftMouseDown = 1, kRightMouseDown = 3, kKeyDown = 10, kFlagsChanged = 12 };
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
// Event states: what the session as a whole has seen, and the hardware.
enum class EventSource { kCombinedSession, kHID };

// Input: an event sent to another application (the system counts key presses
// and left clicks), an event the system counts without any monitor seeing
// it, and a press of a registered hot key.
void sendEvent(const InputEvent& event);
void countEvent(EventType type);
void pressHotKey(int32_t key, int32_t mods);

// Key events posted, in order.
struct PostedKey {
  EventSource source;
  int32_t key = 0;
  bool down = false;
  uint64_t flags = 0;
};
std::vector<PostedKey> postedKeys();

}  // namespace sim
