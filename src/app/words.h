// The core's words that name the desktop it runs on, one table per
// platform: the Mac's (spoken under the simulated backend) and the Linux
// desktop's (under the desktop backend: Super, Ctrl, Alt and Shift, the
// tray, the desktop's settings). Pick by the backend that runs.
#pragma once
#include <string>

namespace app {

struct State;

struct Words {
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
  std::string permissionPage;  // the settings page where pasting by itself is allowed; none on Linux
  // The labels of the history shortcut choices, by their codes, in order.
  const char* const* labels;
};

const Words& macWords();
const Words& linuxWords();
// The table of the backend that runs.
const Words& words(const State& state);

}  // namespace app
