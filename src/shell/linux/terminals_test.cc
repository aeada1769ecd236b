/*
 * Checks the chord each application gets from choices parsed out of a JSON string, from the
 * built-in table and from the Ctrl+V fallback, and which texts choicesOf rejects.
 */
#include "shell/linux/terminals.h"

#include <gtest/gtest.h>

namespace terminals {
namespace {

TEST(Terminals, EachApplicationPastesWithItsOwnChord) {
  const Choices chosen = choicesOf(
      R"({"XTerm": "ctrl+shift+v", "MyEditor": "Shift+Insert", "odd": "ctrl+z", "n": 3})");
  struct Case {
    std::vector<std::string> names;  // class and instance, or an app id
    Chord want;
  } cases[] = {
      {{"XTerm", "xterm"}, Chord::kControlShiftV},  // the user's choice wins
      {{"UXTerm", "uxterm"}, Chord::kShiftInsert},
      {{"URxvt", "urxvt"}, Chord::kShiftInsert},
      {{"Alacritty", "Alacritty"}, Chord::kControlShiftV},
      {{"kitty", "kitty"}, Chord::kControlShiftV},
      {{"Gnome-terminal", "gnome-terminal-server"}, Chord::kControlShiftV},
      {{"org.kde.konsole"}, Chord::kControlShiftV},
      {{"footclient"}, Chord::kControlShiftV},
      {{"com.mitchellh.ghostty"}, Chord::kControlShiftV},
      {{"org.gnome.Console"}, Chord::kControlShiftV},
      {{"org.gnome.Terminal"}, Chord::kControlShiftV},
      {{"Mousepad", "mousepad"}, Chord::kControlV},
      {{"MyEditor"}, Chord::kShiftInsert},
      {{"odd"}, Chord::kControlV},  // no chord of that name
      {{"terminal-notes", "code"}, Chord::kControlV},
      {{"", ""}, Chord::kControlV},
      {{}, Chord::kControlV},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pasteChord(c.names, chosen), c.want) << (c.names.empty() ? "" : c.names[0]);
  // Without the user's choice, xterm gets the table's Shift+Insert.
  EXPECT_EQ(pasteChord({"xterm"}, Choices()), Chord::kShiftInsert);
  EXPECT_EQ(chosen.size(), 2u);
  // Empty text and an unclosed brace fail to parse; an array and a bare string parse but are not
  // objects.
  for (const char* broken : {"", "[]", "{", "\"xterm\""}) EXPECT_TRUE(choicesOf(broken).empty());
  EXPECT_TRUE(pastesPrimary(Chord::kShiftInsert));
  EXPECT_FALSE(pastesPrimary(Chord::kControlShiftV));
}

}  // namespace
}  // namespace terminals
