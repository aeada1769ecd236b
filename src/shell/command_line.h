// The program's command line: what a start asks, and the arguments that ask
// a running program for a hotkey's work (what a desktop that binds keys for
// us runs). Pure, any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace shell {

enum class Ask {
  kRun,       // start, or hand over to the running program
  kVersion,   // print the version
  kHelp,      // print the options
  kToggle,    // show or hide the history panel
  kStack,     // paste the next card of the paste stack
  kBoard,     // show a pinboard
  kSettings,  // open the settings window
  kWrong,     // an option we do not know, or a wrong board
};

struct Request {
  Ask ask = Ask::kRun;
  int board = 0;      // 1 to 9, for kBoard
  std::string wrong;  // for kWrong: what was wrong, in a line
};

// Reads the arguments after the program's name. "--headless" and
// "--background" may stand beside any one request.
Request requestOf(const std::vector<std::string>& args);

// The text of --help.
extern const char kUsage[];

// The hotkey whose work a request asks for (the bridge's ids); 0 for none.
int32_t hotkeyOf(const Request& request);
// The arguments that ask for that hotkey's work; empty for an id without.
std::vector<std::string> argumentsFor(int32_t hotkey);
// The command line a user binds to that hotkey in a desktop's own settings:
// the program's path, quoted for a shell where it needs it, and the
// arguments. Empty for an id without arguments or without a path.
std::string commandToBind(const std::string& program, int32_t hotkey);

}  // namespace shell
