// The desktop backend lives in a module of its own (vantory-desktop.so,
// with GTK, WebKitGTK, X11 and Wayland behind it), loaded only when a
// desktop runs, so that a start without one does not pay for those
// libraries.
#pragma once
#include <string>

namespace desktop {

// What the native half is told at start-up.
struct StartUp {
  int argc = 0;
  char** argv = nullptr;
  std::string program;     // the program's own path; its modules lie beside it
  std::string dataFolder;  // where a desktop remembers the windows' places
};

// Whether a desktop backend may run: a display of either kind is named and
// the start is not headless. Looks at the environment alone.
bool mayRun(const StartUp& startUp);
// Picks the backend at start-up, on the main thread, as choice.h says;
// the desktop ones need the module to load. True for a desktop one. A
// module that cannot be loaded is reported on stderr.
bool choose(const StartUp& startUp);
// The chosen desktop's name (choice.h): "wayland", "linux" or "mac".
std::string name();
// Any thread, only when the user asks: adds GNOME's own keybinding that
// opens the panel with its hotkey (running the program with --toggle), or
// removes it. False when this desktop has none, or it cannot be written.
bool changeGnomeShortcut(bool add);
// The panel's page, once the server serves it: the panel is made hidden
// before it is first asked for, so that its page is loaded by then. Only
// after choose said true.
void makePanelAhead(const std::string& url);

// What works on this desktop, each a word key whose sentence the settings
// window shows (the "abilities" of src/words.json); empty where nothing
// needs saying (the simulated backend).
struct Abilities {
  std::string watching;  // watching the clipboard: "x11", "dataControl", …
  std::string hotkey;    // the hotkeys: "x11", "bindSway", "bindCommand", …
  std::string paste;     // pasting: "x11", "virtualKeyboard", "pressCtrlV", …
  // Where hotkey is "bindCommand": the command line a user binds to the
  // history shortcut in the desktop's own settings.
  std::string command;
};

// Any thread: what the loaded backend says works, at the moment it is
// asked (a shortcut refused or added changes it while the program runs).
Abilities abilities();

}  // namespace desktop
