/*
 * Maps the history-shortcut setting to a key and modifiers, registers it together with the
 * paste-stack and board hotkeys through the native cb* calls, and carries out the hotkey ids the
 * native half reports back. shortcuts builds each desktop's list of choices once, from its words
 * table, dropping Mac-only choices on any other named desktop and double taps on Wayland. choice
 * resolves a stored code against that list, falling back to the desktop's default code and then to
 * the first entry. applyHotkeys reads the settings under appLock and makes the native calls with
 * the lock released.
 */
#include "app/hotkeys.h"

#include <map>
#include <mutex>
#include <set>

#include "app/changes.h"
#include "app/menu.h"
#include "app/stack.h"
#include "app/words.h"
#include "bridge.h"

namespace app {

namespace {

// Stands for a tap of the modifiers in mods twice rather than a key; applyHotkeys then registers
// no key for id 1 and hands mods to the double-tap watcher instead.
const int32_t kDoubleTap = -2;
const int32_t kKeyV = 9;
// Control with Command, 9 in the tests' tables; with V this is the paste stack's own shortcut,
// which a recorded shortcut may not take.
const int32_t kStackMods = CB_MOD_CONTROL | CB_MOD_COMMAND;
const int32_t kBoardMods = CB_MOD_CONTROL | CB_MOD_OPTION;
// Key codes of the digits 1 to 9.
const int32_t kDigitKeys[9] = {18, 19, 20, 21, 23, 22, 26, 28, 25};

// The choice with that code; for a code not offered here, the desktop's
// default choice, else the first.
const shortcut& choice(const State& state, const std::string& code) {
  const std::vector<shortcut>& list = shortcuts(state);
  for (const auto& s : list)
    if (s.Code == code) return s;
  // The fallback is the code in the desktop's fresh settings, so an unknown code behaves like that
  // desktop's default; only when that code is not offered either does list.front() decide.
  std::string fallback = settingsFor(desktopName(state)).Hotkey;
  for (const auto& s : list)
    if (s.Code == fallback) return s;
  return list.front();
}

// Keys that may serve with no ⌘, ⌥ or ⌃: F1 to F12 and the backtick key.
bool mayStandAlone(int64_t key) {
  static const std::set<int64_t> keys = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 50};
  return keys.count(key) > 0;
}

// The choices with the labels of one words table.
std::vector<shortcut> labelledChoices(const Words& w) {
  // Alt+Tab is the window manager's on every Linux desktop.
  static const struct {
    const char* code;
    int32_t key, mods;
    bool macOnly;
  } kChoices[] = {
      {"backtick", 50, 0, false},        {"opt_tab", 48, 4, true},
      {"shift_cmd_v", 9, 3, false},      {"opt_cmd_v", 9, 5, false},
      {"ctrl_cmd_c", 8, 9, false},       {"ctrl_opt_v", 9, 12, false},
      {"opt_v", 9, 4, false},            {"opt_space", 49, 4, false},
      {"ctrl_space", 49, 8, false},      {"f5", 96, 0, false},
      {"dbl_ctrl", kDoubleTap, 8, false}, {"dbl_opt", kDoubleTap, 4, false},
      {"dbl_cmd", kDoubleTap, 1, false}, {"dbl_shift", kDoubleTap, 2, false},
  };
  std::vector<shortcut> list;
  for (const auto& c : kChoices) {
    // Mac-only choices survive when the words table names no desktop, so the unlabelled list keeps
    // every code.
    if (c.macOnly && !w.desktop.empty() && w.desktop != "mac") continue;
    // Wayland tells no program of the keys pressed in other windows, so
    // nothing there can see a modifier tapped twice.
    if (c.key == kDoubleTap && w.desktop == "wayland") continue;
    // A code with no entry in the table gets an empty label rather than being left out.
    auto label = w.labels.find(c.code);
    list.push_back({c.code, label != w.labels.end() ? label->second : "", c.key, c.mods});
  }
  return list;
}

}  // namespace

const std::vector<shortcut>& shortcuts(const State& state) {
  // Built once, on the first call, from every words table and keyed by its desktop name; later
  // calls only look up.
  static const std::map<std::string, std::vector<shortcut>> byDesktop = [] {
    std::map<std::string, std::vector<shortcut>> all;
    for (const Words& w : allWords()) all[w.desktop] = labelledChoices(w);
    return all;
  }();
  // A desktop with no words table gets the unlabelled list, which filters nothing out.
  static const std::vector<shortcut> unlabelled = labelledChoices(Words());
  auto it = byDesktop.find(words(state).desktop);
  return it != byDesktop.end() ? it->second : unlabelled;
}

bool isShortcutCode(const std::string& code) {
  // The codes are the same on every desktop.
  static const std::vector<shortcut> list = labelledChoices(Words());
  for (const auto& s : list)
    if (s.Code == code) return true;
  return false;
}

std::string shortcutLabel(State& state) {
  std::lock_guard<std::mutex> lock(state.appLock);
  // For "custom" the label stored with the recorded key is returned as it was recorded.
  if (state.settings.Hotkey == "custom") return state.settings.Custom.Label;
  return choice(state, state.settings.Hotkey).Label;
}

bool applyHotkeys(State& state) {
  int32_t key, mods;
  size_t boards;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    const Settings& settings = state.settings;
    if (settings.Hotkey == "custom") {
      key = static_cast<int32_t>(settings.Custom.Key);
      mods = static_cast<int32_t>(settings.Custom.Mods);
    } else {
      const shortcut& s = choice(state, settings.Hotkey);
      key = s.key;
      mods = s.mods;
    }
  }
  bool accepted = true;
  // For a double tap, id 1 is unregistered with key -1 and the watcher gets the modifiers;
  // otherwise the watcher is switched off with 0, and only this registration's answer decides the
  // return value.
  if (key == kDoubleTap) {
    cbHotkey(CB_HOTKEY_HISTORY, -1, 0);
    cbDoubleTap(mods);
  } else {
    cbDoubleTap(0);
    accepted = cbHotkey(CB_HOTKEY_HISTORY, key, mods) == 1;
  }
  // When the history shortcut is itself ⌃⌘V it occupies that key, and id 2 is not registered
  // again.
  if (!(key == kKeyV && mods == kStackMods)) cbHotkey(CB_HOTKEY_STACK, kKeyV, kStackMods);
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    boards = state.settings.Boards.size();
  }
  // All nine board ids are set on every call: a place past the board count is unregistered with
  // key -1, so removing a board frees its digit.
  for (size_t i = 0; i < 9; i++) {
    int32_t id = CB_HOTKEY_BOARD1 + static_cast<int32_t>(i);
    if (i < boards)
      cbHotkey(id, kDigitKeys[i], kBoardMods);
    else
      cbHotkey(id, -1, 0);
  }
  return accepted;
}

void onHotkey(State& state, int32_t id) {
  if (id == CB_HOTKEY_STACK) {
    changePass pass;  // the paste is counted
    if (pass.granted) pasteNext(state);
    return;
  }
  // Any other id, 0 included, falls through to the history toggle below.
  if (id >= CB_HOTKEY_BOARD1 && id <= CB_HOTKEY_BOARD9) {
    std::string name;
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      // Id 4 gives place 1, the second board; a place past the list leaves name empty, and then
      // nothing opens.
      size_t place = static_cast<size_t>(id - CB_HOTKEY_BOARD1);
      if (place < state.settings.Boards.size()) name = state.settings.Boards[place];
    }
    if (!name.empty()) showPanel(state, name);
    return;
  }
  // The history shortcut toggles the panel.
  if (cbPanelVisible() == 1)
    cbPanelHide();
  else
    showPanel(state, "");
}

std::string checkCustom(const State& state, int64_t key, int64_t mods, const std::string& label) {
  // Checked in this order: ranges first (key 0 to 127, mods 0 to 15, label 1 to 40 bytes), and
  // size() counts bytes, so ⌥⌘K counts as 7.
  if (key < 0 || key > 127 || mods < 0 || mods > 15 || label.empty() || label.size() > 40)
    return "That shortcut was not understood. Please record it again.";
  // Shift alone does not count: ⇧A is refused, while ⇧` passes only because the backtick key may
  // stand alone.
  if ((mods & (CB_MOD_COMMAND | CB_MOD_OPTION | CB_MOD_CONTROL)) == 0 && !mayStandAlone(key))
    return words(state).addModifier;
  // Only Command with nothing else is refused; Command with Shift (mods 3) passes this check.
  if (mods == CB_MOD_COMMAND)
    return words(state).commandAlone;
  if (key == kKeyV && mods == kStackMods)
    return words(state).stackTaken;
  return "";
}

}  // namespace app
