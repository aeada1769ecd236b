// What the user is told about the keeping of their data: saves of the
// history and the settings that fail, and a damaged history set aside at
// start. A failure is said on standard error once for each cause, and shown
// on the page until a save of that file succeeds again.
#pragma once
#include <string>
#include <vector>

#include "app/state.h"

namespace app {

enum class Saved { History, Settings };

// Notes the outcome of a save: err is the failure, empty on success. The
// caller holds appLock.
void noteSave(State& state, Saved what, const std::string& err);
// A sentence for each thing the user should know now: saves that fail and a
// damaged history kept aside. Empty when all is well. The caller holds
// appLock.
std::vector<std::string> warnings(const State& state);
// The sentence about the damaged history that start-up kept aside; empty
// when the history was read whole.
std::string damagedHistory(const State& state);

}  // namespace app
