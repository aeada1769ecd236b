#include "app/words.h"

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
    // The same choices in the same order, only their labels differ.
    ASSERT_EQ(shortcuts(state).size(), 14u);
    EXPECT_EQ(shortcuts(state)[2].Code, "shift_cmd_v");
    EXPECT_EQ(shortcuts(state)[2].Label, c.command);
    EXPECT_EQ(shortcuts(state)[2].key, 9);
    EXPECT_EQ(shortcuts(state)[2].mods, 3);
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      state.settings.Hotkey = "shift_cmd_v";
    }
    EXPECT_EQ(shortcutLabel(state), c.command);
  }
}

TEST_F(WordsTest, EveryLinuxMessageNamesNoMac) {
  const Words& w = linuxWords();
  for (const std::string& text : {w.pressToPaste, w.allowPaste, w.historyRefused,
                                  w.shortcutRefused, w.stackShortcut, w.aiTooLong, w.addModifier,
                                  w.commandAlone, w.stackTaken}) {
    for (const char* mac : {"Mac", "⌘", "⌥", "⌃", "⇧", "System Settings", "Accessibility"})
      EXPECT_EQ(text.find(mac), std::string::npos) << text;
  }
  for (size_t i = 0; i < shortcuts(state).size(); i++)
    EXPECT_EQ(std::string(w.labels[i]).find("⌘"), std::string::npos);
}

}  // namespace
}  // namespace app
