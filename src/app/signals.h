// Quitting on a signal: SIGTERM, SIGINT and SIGHUP take the menu's Quit path
// (save the history and the counts, then end with status 0; status 1 when
// they cannot be saved). The handler only wakes a thread of the core
// through a pipe; the quitting runs there.
#pragma once

#include "app/state.h"

namespace app {

// Installs the handlers and starts the thread; call once the store is open.
// A repeated signal while quitting changes nothing.
void quitOnSignals(State& state);

}  // namespace app
