// One running program per data folder on a desktop, on the session bus with
// GIO alone: a second start hands its request to the first and ends before
// it loads the desktop module, GTK or the history, so that a desktop that
// runs `vantory --toggle` for a hotkey waits only for a small process.
#pragma once
#include <string>

#include "shell/command_line.h"

namespace shell {

// Registers this process as the one instance for the data folder. False
// when another instance already serves that folder: it was asked to reopen,
// or to do what the request asks (a hotkey's work, the settings), and this
// process should end. A first start that was asked for something does it
// once the GLib main loop runs; the requests of later starts arrive there
// too, with the activation token the start was given (activation.h).
// Without a session bus every start runs on its own (true).
bool claimInstance(const std::string& dataFolder, const Request& request);

}  // namespace shell
