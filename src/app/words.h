// The core's words that name the desktop it runs on, read from the one
// table of words per desktop (src/words.json) that the page reads too: the
// Mac's (spoken under the simulated backend), the Linux desktop's (Super,
// Ctrl, Alt and Shift, the tray, the desktop's settings) and the Wayland
// desktop's, which speaks the Linux words unless it has its own.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct State;

struct Words {
  std::string desktop;         // its key in the table: "mac", "linux", "wayland"
  std::string pressToPaste;    // the card is copied; pasting straight away is off
  std::string allowPaste;      // the card is copied; the keystroke cannot be sent
  std::string historyRefused;  // alert: the history shortcut was refused at start
  std::string shortcutRefused; // a newly chosen shortcut was refused
  std::string stackShortcut;   // the paste-stack shortcut as the menu names it
  std::string machine;         // "Mac" in the feature mail
  std::string aiTooLong;       // "… The AI on the Mac can take about "
  std::string addModifier;     // a recorded key needs a modifier
  std::string commandAlone;    // a recorded ⌘ with one key
  std::string stackTaken;      // a recorded ⌃⌘V
  std::string aiNotReady;      // an AI action asked of a model that cannot be used
  std::string ignoreArmed;     // the menu's "Ignore the next copy" while it waits for the copy
  std::string permissionPage;  // the settings page where pasting by itself is allowed; none on Linux
  // The labels of the history shortcut's choices, by their codes.
  std::map<std::string, std::string> labels;
};

// Every desktop of the table, in the table's order of keys.
const std::vector<Words>& allWords();
// The words of a desktop by its key; the Mac's for a key not in the table.
const Words& wordsFor(const std::string& desktop);
// The key of the desktop that runs: "linux" under the desktop backend, else "mac".
std::string desktopName(const State& state);
// The words of the desktop that runs.
const Words& words(const State& state);

// The table itself, as built into the program.
std::string_view wordsTable();

}  // namespace app
