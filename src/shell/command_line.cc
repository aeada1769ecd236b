/*
 * Parses the arguments into one Request, maps a request to the bridge's hotkey id and back to
 * arguments, and builds a shell-quoted command line for a desktop to bind. The arguments built for
 * a hotkey read back through requestOf and hotkeyOf to that same hotkey.
 */
#include "shell/command_line.h"

#include "bridge.h"

namespace shell {

const char kUsage[] =
    "Usage: vantory [option]\n"
    "\n"
    "Without an option, starts Vantory, or opens the settings of the one running.\n"
    "An option below reaches the running Vantory, starting it first when none runs:\n"
    "  --toggle      show or hide the clipboard history\n"
    "  --stack       paste the next card of the paste stack\n"
    "  --board N     show pinboard N (1 to 9)\n"
    "  --settings    open the settings\n"
    "\n"
    "  --background  start without opening a window\n"
    "  --headless    run without the desktop\n"
    "  --version     print the version\n"
    "  --help        print this help\n";

Request requestOf(const std::vector<std::string>& args) {
  Request request;
  auto wrong = [](const std::string& why) {
    Request r;
    r.ask = Ask::kWrong;
    r.wrong = why;
    return r;
  };
  for (size_t i = 0; i < args.size(); i++) {
    const std::string& arg = args[i];
    // These two are skipped wherever they stand, so they may come before or after the one request,
    // as in --headless --board 9.
    if (arg == "--headless" || arg == "--background") continue;
    Ask ask;
    if (arg == "--version") {
      ask = Ask::kVersion;
    } else if (arg == "--help" || arg == "-h") {
      ask = Ask::kHelp;
    } else if (arg == "--toggle") {
      ask = Ask::kToggle;
    } else if (arg == "--stack") {
      ask = Ask::kStack;
    } else if (arg == "--settings") {
      ask = Ask::kSettings;
    } else if (arg == "--board") {
      ask = Ask::kBoard;
      // Consumes the next argument as the board number. When none follows, the empty string fails
      // the one-digit test below, so --board alone is wrong.
      const std::string number = i + 1 < args.size() ? args[++i] : "";
      if (number.size() != 1 || number[0] < '1' || number[0] > '9')
        return wrong("--board takes a number from 1 to 9");
      // For "7", '7' - '0' gives 7; the check above leaves only 1 to 9.
      request.board = number[0] - '0';
    } else {
      return wrong("unknown option " + arg);
    }
    // A second request is refused, even the same option twice, because request.ask has already
    // left kRun after the first.
    if (request.ask != Ask::kRun) return wrong("one option at a time");
    request.ask = ask;
  }
  return request;
}

int32_t hotkeyOf(const Request& request) {
  switch (request.ask) {
    case Ask::kToggle:
      return CB_HOTKEY_HISTORY;
    case Ask::kStack:
      return CB_HOTKEY_STACK;
    case Ask::kBoard:
      // Boards take consecutive ids: board 3 gives CB_HOTKEY_BOARD1 + 2, and argumentsFor undoes
      // this over BOARD1 to BOARD9.
      return CB_HOTKEY_BOARD1 + request.board - 1;
    default:
      return 0;
  }
}

std::vector<std::string> argumentsFor(int32_t hotkey) {
  if (hotkey == CB_HOTKEY_HISTORY) return {"--toggle"};
  if (hotkey == CB_HOTKEY_STACK) return {"--stack"};
  if (hotkey >= CB_HOTKEY_BOARD1 && hotkey <= CB_HOTKEY_BOARD9)
    return {"--board", std::to_string(hotkey - CB_HOTKEY_BOARD1 + 1)};
  return {};
}

std::string commandToBind(const std::string& program, int32_t hotkey) {
  std::vector<std::string> args = argumentsFor(hotkey);
  if (program.empty() || args.empty()) return "";
  // A path made only of letters, digits and / . _ + - goes out bare. Anything else, such as a
  // space, $ or ;, is quoted so that a shell reads the whole path as one word.
  bool plain = program.find_first_not_of(
                   "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/._+-") ==
               std::string::npos;
  std::string out;
  if (plain) {
    out = program;
  } else {
    // In single quotes only the quote itself needs care: end, escape, reopen.
    out = "'";
    // For example, /opt/it's becomes '/opt/it'\''s'.
    for (char c : program) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    out += "'";
  }
  for (const std::string& arg : args) out += " " + arg;
  return out;
}

}  // namespace shell
