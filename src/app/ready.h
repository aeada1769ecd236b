// Readiness and the housekeeping loop.
#pragma once

#include "app/state.h"

namespace app {

// The readiness steps; run as a background task started by goReady.
void onReady(State& state);
// Saves the history every 2 s and prunes it on passes 0, 30, 60 …; never returns.
void housekeepingLoop(State& state);

}  // namespace app
