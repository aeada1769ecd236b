// Hotkeys through the desktop portal's GlobalShortcuts interface, where the
// desktop offers it (GNOME 48 and later, KDE): one session for the
// process, whose shortcuts the desktop binds (asking the user the first
// time, as it sees fit); a press comes back with the desktop's activation
// token, which lets the window it opens take the keyboard.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "shell/platform.h"

namespace gnome {

struct Shortcut {
  std::string id;           // ours, told back when pressed
  std::string description;  // what the user sees in the desktop's list
  platform::Accelerator preferred;
};

// Any thread but the main one: whether a portal offers global shortcuts.
bool globalShortcutsOffered();
// Any thread but the main one: binds these shortcuts in place of those
// bound before (the session is made on first use). False when the portal
// is absent or the user refused.
bool bindShortcuts(const std::vector<Shortcut>& shortcuts);
// Any thread: whether the portal binds our shortcuts: the last binding
// went through, and the portal was there when last looked for.
bool shortcutsBound();
// Main thread, once: `pressed` hears, on the main thread, of each press
// of a bound shortcut, with its id and the activation token (empty when
// the desktop gave none).
void onShortcutPressed(std::function<void(const std::string& id, const std::string& token)> pressed);

}  // namespace gnome
