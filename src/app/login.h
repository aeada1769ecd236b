// Starting at login: an XDG autostart entry that starts the program with
// "--background". Start at login is on exactly when that file exists. The
// Mac's per-user launch agent is only written out as text.
#pragma once
#include <string>

namespace app {

// The launch agent's path (macOS) and its property-list text for the
// program's absolute path.
std::string agentPath();
std::string agentPlist(const std::string& program);
// The autostart entry's path ($XDG_CONFIG_HOME/autostart, else
// ~/.config/autostart) and its text (Linux).
std::string autostartPath();
std::string autostartEntry(const std::string& program);
// The program's path from what /proc/self/exe names. A program replaced
// while it runs is named "<path> (deleted)": then the path itself when a
// file is there (the new program), else an error in *err.
std::string livePath(const std::string& target, std::string* err);
// True when the login item is installed.
bool loginItem();
// Installs or removes the login item; returns the message of a failure, or empty.
std::string setLoginItem(bool on);

}  // namespace app
