// Readiness and the housekeeping loop.
#pragma once

#include "app/state.h"

namespace app {

// The readiness steps; run as a background task started by goReady.
void onReady(State& state);
// Saves the history within 2 s of a change (every 2 s while a save is
// failing) and prunes it every minute from 2 s after the start; asleep while
// nothing changes. Never returns.
void housekeepingLoop(State& state);

}  // namespace app
