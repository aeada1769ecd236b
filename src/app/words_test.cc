#include "app/words.h"

#include <nlohmann/json.hpp>

#include "app/core.h"
#include "app/hotkeys.h"
#include "app/paste.h"
#include "app/test_support.h"

namespace app {
namespace {

class WordsTest : public CoreTest {
 protected:
  void TearDown() override {
    state.desktopBackend = false;
    CoreTest::TearDown();
  }
};

// The desktop backend speaks of what a Linux user has; the simulated one
// keeps the Mac's words.
TEST_F(WordsTest, OneTablePerPlatform) {
  struct Case {
    bool desktop;
    std::string pressToPaste, command, addModifier, stack;
  } cases[] = {
      {false, "Copied. Press ⌘V to paste.", "⇧⌘V",
       "Add ⌘, ⌥ or ⌃ to the key. A letter or number on its own could no longer be typed.",
       "⌃⌘V is this app's own shortcut for the paste stack. Choose another."},
      {true, "Copied. Press Ctrl+V to paste.", "Shift+Super+V",
       "Add Super, Alt or Ctrl to the key. A letter or number on its own could no longer be "
       "typed.",
       "Ctrl+Super+V is this app's own shortcut for the paste stack. Choose another."},
  };
  for (const Case& c : cases) {
    state.desktopBackend = c.desktop;
    EXPECT_EQ(words(state).pressToPaste, c.pressToPaste);
    EXPECT_EQ(checkCustom(state, 0, 0, "A"), c.addModifier);
    EXPECT_EQ(checkCustom(state, 9, 9, "V"), c.stack);
    // The same choices in the same order, only their labels differ, but
    // for Alt+Tab, which a Linux desktop's window manager keeps.
    ASSERT_EQ(shortcuts(state).size(), c.desktop ? 13u : 14u);
    const shortcut& choice = shortcuts(state)[c.desktop ? 1 : 2];
    EXPECT_EQ(choice.Code, "shift_cmd_v");
    EXPECT_EQ(choice.Label, c.command);
    EXPECT_EQ(choice.key, 9);
    EXPECT_EQ(choice.mods, 3);
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      state.settings.Hotkey = "shift_cmd_v";
    }
    EXPECT_EQ(shortcutLabel(state), c.command);
  }
}

TEST_F(WordsTest, EveryLinuxMessageNamesNoMac) {
  for (const char* desktop : {"linux", "wayland"}) {
    const Words& w = wordsFor(desktop);
    for (const std::string& text : {w.pressToPaste, w.allowPaste, w.historyRefused,
                                    w.shortcutRefused, w.stackShortcut, w.aiTooLong,
                                    w.addModifier, w.commandAlone, w.stackTaken}) {
      for (const char* mac : {"Mac", "⌘", "⌥", "⌃", "⇧", "System Settings", "Accessibility"})
        EXPECT_EQ(text.find(mac), std::string::npos) << text;
    }
    ASSERT_EQ(w.labels.size(), shortcuts(state).size());
    for (const auto& label : w.labels) EXPECT_EQ(label.second.find("⌘"), std::string::npos);
  }
}

// Wayland speaks the Linux words until it has its own; a desktop the table
// does not know speaks the Mac's.
TEST(WordsTable, DesktopsFollowTheirFallbacks) {
  EXPECT_EQ(wordsFor("wayland").pressToPaste, wordsFor("linux").pressToPaste);
  EXPECT_EQ(wordsFor("wayland").labels, wordsFor("linux").labels);
  EXPECT_EQ(wordsFor("wayland").desktop, "wayland");
  EXPECT_EQ(&wordsFor("beos"), &wordsFor("mac"));
  ASSERT_EQ(allWords().size(), 3u);
}

// Every entry, the page's too, has the Mac's and the Linux desktop's text,
// so that no desktop falls back on the other's words; every desktop follows
// one the table has.
TEST(WordsTable, EveryEntryHasTheMacAndTheLinuxWords) {
  std::string_view text = wordsTable();
  auto table = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  ASSERT_FALSE(table.is_discarded());
  for (const auto& desktop : table["desktops"].items()) {
    const std::string follows = desktop.value();
    EXPECT_TRUE(follows.empty() || table["desktops"].contains(follows)) << desktop.key();
  }
  for (const char* part : {"core", "shortcuts", "keys", "page"}) {
    ASSERT_TRUE(table[part].is_object()) << part;
    for (const auto& entry : table[part].items()) {
      for (const char* desktop : {"mac", "linux"})
        EXPECT_TRUE(entry.value().contains(desktop) && entry.value()[desktop].is_string())
            << part << "." << entry.key() << " has no " << desktop << " text";
    }
  }
}

}  // namespace
}  // namespace app
