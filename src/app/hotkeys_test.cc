/*
 * Drives applyHotkeys, onHotkey, checkCustom and shortcutLabel against the simulated shell and
 * reads back what they produced. registered turns the sim's hotkey table into a map from id to key
 * and modifiers. Most cases reset the sim, set the settings through choose, apply them, and drain
 * the sim's main queue before comparing. The desktop-specific tests change the backend flags on
 * the shared state to switch between the Mac, Linux and Wayland lists.
 */
#include "app/hotkeys.h"

#include "app/core.h"
#include "app/test_support.h"
#include "bridge.h"

namespace app {
namespace {

using Table = std::map<int32_t, std::pair<int32_t, int32_t>>;

// Only key and mods are kept for each id, so a whole case table can be compared with one
// EXPECT_EQ.
Table registered() {
  Table t;
  for (const auto& [id, h] : sim::hotkeys()) t[id] = {h.key, h.mods};
  return t;
}

class HotkeysTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // A known page address gives the panel URLs in the board test a fixed prefix.
    state.pageAddress = "http://127.0.0.1:4000/?k=key";
  }
  // Takes appLock, as the code under test does, and replaces the hotkey, the recorded key and the
  // boards together, so any argument left out resets its setting to empty.
  void choose(const std::string& hotkey, CustomKey custom = {},
              std::vector<std::string> boards = {}) {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.Hotkey = hotkey;
    state.settings.Custom = custom;
    state.settings.Boards = boards;
  }
};

TEST_F(HotkeysTest, RegistersTheChosenShortcutStackAndBoards) {
  struct Case {
    std::string name, hotkey;
    CustomKey custom;
    std::vector<std::string> boards;
    Table table;
    int32_t tap;
  };
  // Id 2 is ⌃⌘V (9, 9) in every case except the one whose recorded key is ⌃⌘V; boards use mods 12
  // (⌃⌥) with the digit key codes; tap is the mask given to cbDoubleTap, 0 when it is off.
  const Case cases[] = {
      {"default", "backtick", {}, {}, {{1, {50, 0}}, {2, {9, 9}}}, 0},
      {"unknown code acts as the first choice", "gone", {}, {}, {{1, {50, 0}}, {2, {9, 9}}}, 0},
      {"key with modifiers", "opt_space", {}, {}, {{1, {49, 4}}, {2, {9, 9}}}, 0},
      {"double tap leaves id 1 empty", "dbl_cmd", {}, {}, {{2, {9, 9}}}, 1},
      {"recorded key", "custom", {40, 5, "⌥⌘K"}, {}, {{1, {40, 5}}, {2, {9, 9}}}, 0},
      {"recorded ⌃⌘V takes the stack's place", "custom", {9, 9, "⌃⌘V"}, {}, {{1, {9, 9}}}, 0},
      {"three boards", "f5", {}, {"A", "B", "C"},
       {{1, {96, 0}}, {2, {9, 9}}, {3, {18, 12}}, {4, {19, 12}}, {5, {20, 12}}}, 0},
      {"nine boards", "dbl_shift", {}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"},
       {{2, {9, 9}}, {3, {18, 12}}, {4, {19, 12}}, {5, {20, 12}}, {6, {21, 12}}, {7, {23, 12}},
        {8, {22, 12}}, {9, {26, 12}}, {10, {28, 12}}, {11, {25, 12}}},
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the sim means each case sees only its own registrations.
    sim::reset();
    choose(c.hotkey, c.custom, c.boards);
    EXPECT_TRUE(applyHotkeys(state));
    sim::drainMainQueue();
    EXPECT_EQ(registered(), c.table);
    EXPECT_EQ(sim::doubleTapMods(), c.tap);
  }
}

// On a Linux desktop the default is Shift+Super+V, Alt+Tab (the window
// manager's) is not offered, and a code not offered acts as the default.
TEST_F(HotkeysTest, ALinuxDesktopHasItsOwnDefaultAndChoices) {
  state.desktopBackend = true;
  Settings fresh = settingsFor("linux");
  EXPECT_EQ(fresh.Hotkey, "shift_cmd_v");
  for (const shortcut& s : shortcuts(state)) EXPECT_NE(s.Code, "opt_tab");
  // opt_tab resolves like gone: neither is offered here, so both fall back to shift_cmd_v (9, 3).
  const std::pair<const char*, Table> cases[] = {
      {"shift_cmd_v", {{1, {9, 3}}, {2, {9, 9}}}},
      {"opt_tab", {{1, {9, 3}}, {2, {9, 9}}}},
      {"gone", {{1, {9, 3}}, {2, {9, 9}}}},
      {"backtick", {{1, {50, 0}}, {2, {9, 9}}}},
  };
  for (const auto& [hotkey, table] : cases) {
    SCOPED_TRACE(hotkey);
    sim::reset();
    choose(hotkey);
    EXPECT_TRUE(applyHotkeys(state));
    sim::drainMainQueue();
    EXPECT_EQ(registered(), table);
  }
  EXPECT_EQ(settingsFor("mac").Hotkey, "backtick");
  // The excluded password managers are the desktop's own.
  auto excludes = [](const Settings& s, const std::string& id) {
    for (const ExcludedApp& app : s.Excluded)
      if (app.Bundle == id) return true;
    return false;
  };
  // Each desktop's fresh settings carry that desktop's own excluded apps.
  EXPECT_TRUE(excludes(fresh, "org.keepassxc.KeePassXC"));
  EXPECT_FALSE(excludes(fresh, "com.apple.keychainaccess"));
  EXPECT_TRUE(excludes(settingsFor("mac"), "com.apple.keychainaccess"));
}

// Wayland shows no program the keys typed in other windows: no double tap
// is offered there.
TEST_F(HotkeysTest, WaylandOffersNoDoubleTap) {
  state.desktopBackend = true;
  for (bool wayland : {false, true}) {
    state.waylandBackend = wayland;
    int taps = 0;
    // Key -2 marks a double-tap choice.
    for (const shortcut& s : shortcuts(state)) taps += s.key == -2;
    EXPECT_EQ(taps, wayland ? 0 : 4);
    // Of the 14 choices, Mac-only opt_tab is dropped, leaving 13; Wayland also drops the 4 double
    // taps, leaving 9.
    EXPECT_EQ(shortcuts(state).size(), wayland ? 9u : 13u);
    // isShortcutCode ignores the desktop, so dbl_ctrl stays a known code under Wayland.
    EXPECT_TRUE(isShortcutCode("dbl_ctrl"));
  }
  // A double tap chosen under X11 stands for the desktop's default, which
  // is the Linux one.
  EXPECT_EQ(settingsFor("wayland").Hotkey, settingsFor("linux").Hotkey);
  EXPECT_EQ(settingsFor("wayland").Excluded.size(), settingsFor("linux").Excluded.size());
  // waylandBackend is still true from the loop's last pass, so dbl_ctrl is not offered and falls
  // back to shift_cmd_v with the double tap off.
  choose("dbl_ctrl");
  EXPECT_TRUE(applyHotkeys(state));
  sim::drainMainQueue();
  EXPECT_EQ(registered(), (Table{{1, {9, 3}}, {2, {9, 9}}}));
  EXPECT_EQ(sim::doubleTapMods(), 0);
}

TEST_F(HotkeysTest, LaterApplyReplacesEarlierRegistrations) {
  choose("ctrl_space", {}, {"A", "B", "C"});
  // No drain happens between the two applies, so the second apply's registrations must win once
  // both are carried out.
  applyHotkeys(state);
  // A double tap empties id 1 at once; a removed board frees the last digit.
  choose("dbl_opt", {}, {"A", "C"});
  applyHotkeys(state);
  sim::drainMainQueue();
  // Board C's old digit and id 5 are gone, and id 1 is empty because of the double tap.
  EXPECT_EQ(registered(), (Table{{2, {9, 9}}, {3, {18, 12}}, {4, {19, 12}}}));
  EXPECT_EQ(sim::doubleTapMods(), 4);
  choose("backtick");
  applyHotkeys(state);
  sim::drainMainQueue();
  EXPECT_EQ(registered(), (Table{{1, {50, 0}}, {2, {9, 9}}}));
  EXPECT_EQ(sim::doubleTapMods(), 0);
}

TEST_F(HotkeysTest, RefusalOfTheHistoryShortcutOnlyCounts) {
  // The refusal of ⌃⌘V touches only id 2, which applyHotkeys does not report; it stays in force
  // for the next apply.
  sim::refuseHotkey(9, 9);
  EXPECT_TRUE(applyHotkeys(state));  // the stack's refusal is not reported
  sim::refuseHotkey(49, 8);
  choose("ctrl_space");
  EXPECT_FALSE(applyHotkeys(state));
  // A refused history key leaves id 1 unregistered.
  EXPECT_EQ(registered().count(1), 0u);
}

TEST_F(HotkeysTest, HistoryShortcutTogglesThePanelAndBoardsOpenTheirBoard) {
  choose("backtick", {}, {"Work", "Home"});
  onHotkey(state, CB_HOTKEY_HISTORY);
  sim::drainMainQueue();
  ASSERT_EQ(sim::panelShows().size(), 1u);
  EXPECT_EQ(sim::panelShows()[0].script, "window.cbOpen && cbOpen(\"\", 1)");
  // The panel is visible now, so this second press hides it instead of showing it again.
  onHotkey(state, CB_HOTKEY_HISTORY);
  EXPECT_EQ(sim::panelHides(), 1);
  EXPECT_EQ(cbPanelVisible(), 0);

  onHotkey(state, 4);  // board 2
  // Id 5 is the third board, past the two in the list, so nothing is shown.
  onHotkey(state, 5);  // no third board
  sim::drainMainQueue();
  onHotkey(state, 0);  // acts as the history shortcut: the panel is shown, so it hides
  sim::drainMainQueue();
  ASSERT_EQ(sim::panelShows().size(), 2u);
  EXPECT_EQ(sim::panelShows()[1].script, "window.cbOpen && cbOpen(\"Home\", 2)");
  EXPECT_EQ(sim::panelShows()[1].url, state.pageAddress + "&view=panel&board=Home&open=2");
  EXPECT_EQ(sim::panelHides(), 2);
}

TEST_F(HotkeysTest, RecordedShortcutRules) {
  const std::string notUnderstood = "That shortcut was not understood. Please record it again.";
  const std::string alone =
      "Add ⌘, ⌥ or ⌃ to the key. A letter or number on its own could no longer be typed.";
  const std::string command =
      "⌘ with one key is used by almost every app (copy, paste, quit). Add ⇧, ⌥ or ⌃ to it.";
  const std::string stack = "⌃⌘V is this app's own shortcut for the paste stack. Choose another.";
  struct Case {
    int64_t key, mods;
    std::string label, message;
  };
  // The messages follow checkCustom's order of checks: out-of-range values, then no ⌘, ⌥ or ⌃,
  // then ⌘ alone, then ⌃⌘V; a 40-byte label passes and a 41-byte one does not.
  const Case cases[] = {
      {97, 0, "F6", ""},
      {50, 2, "⇧`", ""},
      {40, 5, "⌥⌘K", ""},
      {127, 15, "x", ""},
      {0, 2, "⇧A", alone},
      {0, 0, "A", alone},
      {40, 1, "⌘K", command},
      {9, 9, "⌃⌘V", stack},
      {-1, 5, "x", notUnderstood},
      {128, 5, "x", notUnderstood},
      {40, 16, "x", notUnderstood},
      {40, -1, "x", notUnderstood},
      {40, 5, "", notUnderstood},
      {40, 5, std::string(40, 'k'), ""},
      {40, 5, std::string(41, 'k'), notUnderstood},
  };
  for (const Case& c : cases)
    EXPECT_EQ(checkCustom(state, c.key, c.mods, c.label), c.message)
        << c.key << " " << c.mods << " " << c.label;
}

TEST_F(HotkeysTest, LabelOfTheShortcutInUse) {
  struct Case {
    std::string hotkey, label;
  };
  const Case cases[] = {
      {"backtick", "` (the tilde key on its own)"},
      {"dbl_ctrl", "⌃⌃ (Control twice, quickly)"},
      {"no_longer_offered", "` (the tilde key on its own)"},
      {"custom", "⌥⌘K"},
  };
  for (const Case& c : cases) {
    // Every case stores ⌥⌘K as the recorded key, but only "custom" uses it.
    choose(c.hotkey, {40, 5, "⌥⌘K"});
    EXPECT_EQ(shortcutLabel(state), c.label);
  }
}

}  // namespace
}  // namespace app
