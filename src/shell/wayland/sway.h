// Hotkeys bound by sway at run time, over its IPC socket (SWAYSOCK): each
// is kept under a number of ours, so that binding a number again replaces
// its chord, and all are removed at the end. Main thread.
#pragma once
#include <string>
#include <vector>

#include "shell/wayland/accelerator.h"

namespace wayland {

// Runs sway commands; false with sway's error, or why sway could not be
// asked.
bool swayRun(const std::string& socket, const std::string& commands, std::string* error);
// Binds a chord to a command line under a number, in place of what that
// number had; false with the reason.
bool swayBindHotkey(const std::string& socket, int id, const Accelerator& accelerator,
                    const std::vector<std::string>& command, std::string* error);
// Removes the binding of a number, or every binding of ours.
void swayUnbindHotkey(const std::string& socket, int id);
void swayUnbindAll(const std::string& socket);

}  // namespace wayland
