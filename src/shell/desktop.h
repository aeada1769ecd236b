// The desktop backend lives in a module of its own (vantory-desktop.so,
// with GTK, WebKitGTK and X11 behind it), loaded only when a desktop runs,
// so that a start without one does not pay for those libraries.
#pragma once
#include <string>

namespace desktop {

// What the native half is told at start-up.
struct StartUp {
  int argc = 0;
  char** argv = nullptr;
  std::string program;     // the program's own path; its modules lie beside it
  std::string dataFolder;  // where a desktop remembers the windows' places
};

// Picks the backend at start-up, on the main thread: the desktop one when
// "--headless" is not among the arguments, $DISPLAY names an X server that
// answers and the module loads; else the simulated one. True for the
// desktop. A module that cannot be loaded is reported on stderr.
bool choose(const StartUp& startUp);
// Registers this process on the session bus as the one instance for the data
// folder. False when another instance already serves that folder: it was
// asked to reopen, and this process should end. Only after choose said true.
bool claimInstance(const std::string& dataFolder);

}  // namespace desktop
