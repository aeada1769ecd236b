// Starting at login: on macOS a per-user launch agent, on Linux an XDG
// autostart entry.
#pragma once
#include <string>

namespace app {

// The launch agent's path (macOS) and its property-list text.
std::string agentPath();
std::string agentPlist(const std::string& program);
// The autostart entry's path and text (Linux).
std::string autostartPath();
std::string autostartEntry(const std::string& program);
// True when the login item is installed.
bool loginItem();
// Installs or removes the login item; returns the message of a failure, or empty.
std::string setLoginItem(bool on);

}  // namespace app
