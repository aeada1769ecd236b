// The core's entry points (bridge.h) are C functions of fixed signatures
// that the native half calls without any state of its own: they act on the
// one State that start-up hands over here, before the native half runs.
#pragma once

#include "app/state.h"

namespace app {

// From now on goReady, goMenu, goHotkey and goClip act on state, which must
// outlive every call of theirs.
void serveEntryPoints(State& state);

}  // namespace app
