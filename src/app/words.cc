#include "app/words.h"

#include "app/state.h"

namespace app {
namespace {

const char* const kMacLabels[] = {
    "` (the tilde key on its own)", "⌥Tab", "⇧⌘V", "⌥⌘V", "⌃⌘C", "⌃⌥V", "⌥V", "⌥Space",
    "⌃Space", "F5 (the key on its own)", "⌃⌃ (Control twice, quickly)",
    "⌥⌥ (Option twice, quickly)", "⌘⌘ (Command twice, quickly)", "⇧⇧ (Shift twice, quickly)",
};

const char* const kLinuxLabels[] = {
    "` (the tilde key on its own)", "Alt+Tab", "Shift+Super+V", "Alt+Super+V", "Ctrl+Super+C",
    "Ctrl+Alt+V", "Alt+V", "Alt+Space", "Ctrl+Space", "F5 (the key on its own)",
    "Ctrl Ctrl (Ctrl twice, quickly)", "Alt Alt (Alt twice, quickly)",
    "Super Super (Super twice, quickly)", "Shift Shift (Shift twice, quickly)",
};

}  // namespace

const Words& macWords() {
  static const Words words = {
      "Copied. Press ⌘V to paste.",
      "Copied. To paste by itself, allow Vantory under Accessibility in System Settings.",
      "macOS did not accept the shortcut for the history. Another app may be using it. "
      "Choose a different one in Settings.",
      "macOS did not accept that shortcut; another app or macOS itself is using it. "
      "Your earlier shortcut is still in place.",
      "⌃⌘V",
      "Mac",
      "The AI on the Mac can take about ",
      "Add ⌘, ⌥ or ⌃ to the key. A letter or number on its own could no longer be typed.",
      "⌘ with one key is used by almost every app (copy, paste, quit). Add ⇧, ⌥ or ⌃ to it.",
      "⌃⌘V is this app's own shortcut for the paste stack. Choose another.",
      "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility",
      kMacLabels,
  };
  return words;
}

const Words& linuxWords() {
  static const Words words = {
      "Copied. Press Ctrl+V to paste.",
      "Copied. This desktop does not let Vantory type, so press Ctrl+V to paste.",
      "The desktop did not accept the shortcut for the history. Another program may be using "
      "it. Choose a different one in Settings.",
      "The desktop did not accept that shortcut; another program or the desktop itself is "
      "using it. Your earlier shortcut is still in place.",
      "Ctrl+Super+V",
      "Linux",
      "The AI on this computer can take about ",
      "Add Super, Alt or Ctrl to the key. A letter or number on its own could no longer be "
      "typed.",
      "Super with one key belongs to the desktop's own shortcuts. Add Shift, Alt or Ctrl to it.",
      "Ctrl+Super+V is this app's own shortcut for the paste stack. Choose another.",
      // The keystroke needs the display's XTEST, which no desktop setting
      // switches on: there is no page to open.
      "",
      kLinuxLabels,
  };
  return words;
}

const Words& words(const State& state) { return state.desktopBackend ? linuxWords() : macWords(); }

}  // namespace app
