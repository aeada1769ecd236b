// Hotkeys bound by sway at run time, over its IPC socket (SWAYSOCK): each
// is kept under a number of ours, so that binding a number again replaces
// its chord, and all are removed at the end. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "shell/wayland/accelerator.h"
#include "shell/wayland/sway_config.h"

namespace wayland {

// Sends sway a message of that type and reads its reply; false with why
// sway could not be asked.
bool swayAsk(const std::string& socket, uint32_t type, const std::string& payload,
             std::string* reply, std::string* error);
// Runs sway commands; false with sway's error, or why sway could not be
// asked.
bool swayRun(const std::string& socket, const std::string& commands, std::string* error);
// The user's own configuration as sway last loaded it, with the files it
// includes (sway_config.h); empty when sway cannot be asked.
SwayConfig swayUserConfig(const std::string& socket);

enum class SwayBound { kBound, kTakenByConfig, kFailed };
// Binds a chord to a command line under a number, in place of what that
// number had, unless the user's configuration binds that chord itself;
// kFailed with the reason.
SwayBound swayBindHotkey(const std::string& socket, int id, const Accelerator& accelerator,
                         const std::vector<std::string>& command, std::string* error);
// Removes the binding of a number, or every binding of ours.
void swayUnbindHotkey(const std::string& socket, int id);
void swayUnbindAll(const std::string& socket);

}  // namespace wayland
