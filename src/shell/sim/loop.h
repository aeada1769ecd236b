// The simulated main thread, for the rest of the backend: whether it is in
// test mode (started by sim::startMainLoop), and forgetting its timers.
#pragma once

namespace sim {

bool testMode();
void forgetTimers();
bool terminated();  // terminate() was called in test mode
void forgetTermination();

}  // namespace sim
