/*
 * Tests the command line three ways. A table checks the request each argument list yields, a round
 * trip takes every hotkey id through its arguments back to that id, and a second table checks the
 * quoting of the command a desktop binds.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include "bridge.h"

namespace shell {
namespace {

TEST(CommandLine, ReadsOneRequest) {
  struct Case {
    std::vector<std::string> args;
    Ask ask;
    int board;
  } cases[] = {
      {{}, Ask::kRun, 0},
      {{"--background"}, Ask::kRun, 0},
      {{"--headless", "--background"}, Ask::kRun, 0},
      {{"--version"}, Ask::kVersion, 0},
      {{"--help"}, Ask::kHelp, 0},
      {{"--toggle", "--headless"}, Ask::kToggle, 0},
      {{"--stack"}, Ask::kStack, 0},
      {{"--settings"}, Ask::kSettings, 0},
      {{"--board", "1"}, Ask::kBoard, 1},
      {{"--headless", "--board", "9"}, Ask::kBoard, 9},
      {{"--frobnicate"}, Ask::kWrong, 0},
      {{"toggle"}, Ask::kWrong, 0},
      {{"--board"}, Ask::kWrong, 0},
      {{"--board", "0"}, Ask::kWrong, 0},
      {{"--board", "10"}, Ask::kWrong, 0},
      {{"--board", "x"}, Ask::kWrong, 0},
      {{"--toggle", "--stack"}, Ask::kWrong, 0},
  };
  // The arguments are joined into a line so that a failing case names its input.
  for (const Case& c : cases) {
    Request r = requestOf(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(r.ask, c.ask) << line;
    if (c.ask == Ask::kBoard) {
      EXPECT_EQ(r.board, c.board) << line;
    }
    // A reason must be given exactly when the request is wrong, and the board is checked only
    // where one is asked for.
    EXPECT_EQ(r.wrong.empty(), c.ask != Ask::kWrong) << line;
  }
}

// What a bound key runs asks again for that key's work.
TEST(CommandLine, HotkeyArgumentsComeBackToTheirHotkey) {
  // Walks every id from HISTORY through BOARD9. Any id inside that range must have arguments, or
  // the ASSERT stops the test.
  for (int32_t id = CB_HOTKEY_HISTORY; id <= CB_HOTKEY_BOARD9; id++) {
    std::vector<std::string> args = argumentsFor(id);
    ASSERT_FALSE(args.empty()) << id;
    EXPECT_EQ(hotkeyOf(requestOf(args)), id);
  }
  EXPECT_TRUE(argumentsFor(0).empty());
  // The id just past the last board must map to nothing, so the board range in argumentsFor ends
  // at BOARD9.
  EXPECT_TRUE(argumentsFor(CB_HOTKEY_BOARD9 + 1).empty());
  // A request with no hotkey, such as --settings, maps to 0.
  EXPECT_EQ(hotkeyOf(requestOf({"--settings"})), 0);
}

// The command shown to bind runs the program whatever its path holds.
TEST(CommandLine, CommandToBindQuotesWhatAShellWouldRead) {
  struct Case {
    std::string program;
    int32_t hotkey;
    std::string command;
  } cases[] = {
      {"/usr/bin/vantory", CB_HOTKEY_HISTORY, "/usr/bin/vantory --toggle"},
      {"/usr/bin/vantory", CB_HOTKEY_STACK, "/usr/bin/vantory --stack"},
      {"/usr/bin/vantory", CB_HOTKEY_BOARD1 + 2, "/usr/bin/vantory --board 3"},
      {"/home/ann/my apps/vantory", CB_HOTKEY_HISTORY, "'/home/ann/my apps/vantory' --toggle"},
      {"/opt/it's/$HOME;rm", CB_HOTKEY_HISTORY, "'/opt/it'\\''s/$HOME;rm' --toggle"},
      {"/usr/bin/vantory", 0, ""},
      {"", CB_HOTKEY_HISTORY, ""},
  };
  // The program path goes into the failure message, so a failing case is identified by its path.
  for (const Case& c : cases) EXPECT_EQ(commandToBind(c.program, c.hotkey), c.command) << c.program;
}

}  // namespace
}  // namespace shell
