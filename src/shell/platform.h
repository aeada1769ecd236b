// The platform layer: what the native half needs of a desktop, in its own
// words, in six groups: the main thread, the clipboard, the two windows, the
// tray, keys and the workspace. A backend implements each group once, as a
// class of its own (sim/ simulates a Mac for the tests, linux/ is the X11
// desktop); the native half's algorithms (shell/*.cc) are written once above
// it. Adding a call touches this header and each backend, nothing else.
//
// Threads: a call runs on the main thread unless its comment says "any
// thread". What a backend tells the native half (the functions at the end)
// it tells on the main thread.
//
// Screen coordinates are points with the origin at the bottom left of the
// main screen and y going up.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct Point {
  double x = 0, y = 0;
};
struct Rect {
  double x = 0, y = 0, width = 0, height = 0;
};

// --- The main thread ---

class MainThread {
 public:
  virtual ~MainThread() = default;
  virtual bool isMainThread() = 0;  // any thread
  // Any thread: queues work on the main thread; queued work runs in order.
  virtual void post(std::function<void()> work) = 0;
  // Serves the main thread until the process ends.
  virtual void run() = 0;
  // Ends the process with status 0, after handing what we own of the
  // clipboard to a clipboard manager where one runs.
  virtual void quit() = 0;
};

// Any thread: runs work on the main thread and returns when it is done (at
// once when called there).
void sync(const std::function<void()>& work);

// --- The clipboard ---

// The forms a copy can come in, by MIME type.
inline constexpr const char* kPlainText = "text/plain;charset=utf-8";
inline constexpr const char* kRTF = "text/rtf";
inline constexpr const char* kHTML = "text/html";
inline constexpr const char* kPNG = "image/png";
inline constexpr const char* kTIFF = "image/tiff";
inline constexpr const char* kURIList = "text/uri-list";  // copied files, as file URIs

struct Form {
  std::string type;  // a MIME type
  std::string bytes;
};

struct Copy {
  std::vector<Form> forms;  // each type once
  bool concealed = false;   // its writer marked it as a secret or as passing
  bool ours = false;        // our own write
  bool selected = false;    // from the primary selection, not copied
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // From now on tells copied() of every change of the clipboard, with the
  // new content read whole; what is there now is not reported.
  virtual void watch() = 0;
  // Puts these forms on the clipboard in place of what was there; with none
  // the clipboard is taken and left empty. When it returns the clipboard
  // holds them, and a report of this content says it is ours.
  virtual void write(const std::vector<Form>& forms) = 0;
};

// --- The panel and the settings window ---

// The panel is a borderless strip above the other windows, on every
// workspace, see-through where its page is; it takes the keyboard while the
// application in front stays in front where the desktop allows. The
// settings window is an ordinary window that only hides when closed, and
// puts the program among the running applications while it shows.
enum class Window { kPanel, kSettings };

struct WindowLook {
  Rect frame;  // where it first shows
  double minWidth = 0, minHeight = 0;
  std::string title;
  // Its place and size are remembered under this name, and a place
  // remembered before replaces `frame`. Empty: not remembered.
  std::string placeName;
};

class Windows {
 public:
  virtual ~Windows() = default;
  // Makes the window, once, with a web view that loads url.
  virtual void make(Window which, const WindowLook& look, const std::string& url) = 0;
  // Runs a script in its page, without waiting for a result.
  virtual void runScript(Window which, const std::string& script) = 0;
  virtual void place(Window which, Rect frame) = 0;
  // Shows it in front of the others with the keyboard in its page. The
  // panel remembers which window had the keyboard before it.
  virtual void show(Window which) = 0;
  // Hides it; a panel that had the keyboard gives it back to the window
  // that had it before.
  virtual void hide(Window which) = 0;
  virtual bool isShown(Window which) = 0;      // any thread
  virtual bool hasKeyboard(Window which) = 0;  // any thread
  // Calls for a window not yet made do nothing, or answer false.
};

// --- The tray ---

// A row of the tray's menu: a tag of the bridge's menu tags, and its title;
// tag 0 is a separator.
struct TrayRow {
  int32_t tag = 0;
  std::string title;
};

// An item of the settings window's menu: a command for the window's page
// ("cut", "copy", "paste", "selectAll") or the application ("hide",
// "close"), with its key under the desktop's command modifier, or a
// submenu.
struct MenuItem {
  std::string title, command, key;
  std::vector<MenuItem> submenu;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Puts the program's icon in the tray with a menu of these rows; the
  // user's pick of a row is told with rowPicked.
  virtual void show(const std::vector<TrayRow>& rows) = 0;
  // Retitles the row with this tag; nothing without one.
  virtual void setTitle(int32_t tag, const std::string& title) = 0;
  // The paused icon, or the normal one; nothing before show.
  virtual void setPaused(bool paused) = 0;
  // The menus of the settings window, where the desktop shows one.
  virtual void setWindowMenu(const std::vector<MenuItem>& menus) = 0;
};

// --- Keys ---

enum : uint32_t { kShift = 1, kControl = 2, kAlt = 4, kSuper = 8 };
using Modifiers = uint32_t;  // a sum of the four above

// A key with modifiers. The key is a key symbol as X and xkbcommon number
// them (XK_v, XKB_KEY_F5): the symbol of that key on a US keyboard.
struct Accelerator {
  uint32_t keysym = 0;
  Modifiers modifiers = 0;
};

class Keys {
 public:
  virtual ~Keys() = default;
  // The accelerator pressed anywhere calls hotkeyPressed(id) until the id is
  // unregistered. False when the desktop refuses it (another program holds
  // it). The native half never gives one accelerator two ids.
  virtual bool registerHotkey(int32_t id, const Accelerator& accelerator) = 0;
  virtual void unregisterHotkey(int32_t id) = 0;  // nothing when id holds none
  // While on, the whole desktop's input is told with modifiersChanged and
  // keyOrClickSeen.
  virtual void watchInput(bool on) = 0;
  // Any thread: how many keys other than modifiers went down, and left
  // mouse buttons were pressed, on the whole desktop so far, those that
  // keyOrClickSeen missed included.
  virtual int64_t keysAndClicks() = 0;
  // Any thread but the main one: sends the paste chord that the window in
  // front takes (Ctrl+V, Ctrl+Shift+V in a terminal), after the panel's
  // hand-back of the keyboard; returns once the window has read the
  // clipboard where that can be told, a second at most.
  virtual void sendPaste() = 0;
  // Any thread: whether keystrokes can be sent; with prompt the desktop may
  // offer the user to allow it.
  virtual bool canSendKeys(bool prompt) = 0;
};

// --- The workspace ---

struct Application {
  std::string name;  // its name as the desktop shows it, empty when none
  std::string id;    // its identifier, empty when none
};

struct Screen {
  Rect frame;
  Rect visibleFrame;     // without the desktop's bars and docks
  bool focused = false;  // it holds the keyboard focus, where the desktop says
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The application of the window in front.
  virtual Application frontApplication() = 0;
  virtual std::vector<Screen> screens() = 0;  // the main screen first
  // Where the pointer is; false where the desktop does not say.
  virtual bool pointer(Point* where) = 0;
  // Opens an address with the user's default handler.
  virtual void openURL(const std::string& url) = 0;
  // Shows a message. Before run() it returns once the user dismissed it.
  virtual void alert(const std::string& title, const std::string& message) = 0;
  // The icon of the application with this identifier (Application::id) as
  // the desktop shows it, as a PNG of size by size pixels; empty when it has
  // none. A backend that cannot tell keeps this.
  virtual std::string applicationIcon(const std::string& id, int size) { return {}; }
};

// --- The backend in use ---

// One object of each group, living as long as the process.
struct Backend {
  MainThread* main = nullptr;
  Clipboard* clipboard = nullptr;
  Windows* windows = nullptr;
  Tray* tray = nullptr;
  Keys* keys = nullptr;
  Workspace* workspace = nullptr;
};

// Makes backend the one in use; once, at start-up, before anything calls
// the layer. Until then the simulated backend is in use.
void use(const Backend& backend);
Backend simulated();  // sim/

// Any thread: the groups of the backend in use.
MainThread& mainThread();
Clipboard& clipboard();
Windows& windows();
Tray& tray();
Keys& keys();
Workspace& workspace();

// --- What a backend tells the native half ---
// Defined by the native half; called on the main thread.

void copied(const Copy& copy);  // the clipboard changed
void rowPicked(int32_t tag);    // the user picked a row of the tray's menu
void reopenAsked();             // the program was started again
// A shown window lost the keyboard to another window or program.
void keyboardLost(Window which);
void hotkeyPressed(int32_t id);
// While input is watched: the modifiers held now, at `seconds` (the event's
// time); a key other than a modifier went down or a mouse button was pressed.
void modifiersChanged(Modifiers held, double seconds);
void keyOrClickSeen();

}  // namespace platform
