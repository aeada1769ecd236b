// The simulated main thread, for the rest of the backend: whether it is in
// test mode (started by sim::startMainLoop), its timers, and the end of the
// process.
#pragma once
#include <functional>

namespace sim {

bool testMode();
// Calls fire every `seconds` on the main thread while cbRun's loop runs;
// tick() fires it at once.
void repeatEvery(double seconds, std::function<void()> fire);
void forgetTimers();
bool terminated();  // quit() was called in test mode
void forgetTermination();

}  // namespace sim
