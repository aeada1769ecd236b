// Quitting keeps every change the program accepted. A change to the history
// (a copy, an action of the API, a screenshot, the words of a picture, a
// prune) holds a pass while it runs; the final save first stops giving
// passes and waits for the ones held, so nothing is accepted after it.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace app {

struct State;

// Takes a pass for a change; false once quitting has begun, and then the
// change must not be made. Never waits.
bool beginChange();
// Gives back a pass that beginChange gave.
void endChange();

// How many passes were given back so far: the changes made.
uint64_t changesMade();
// Waits until more than *seen changes were made, at most for `limit`; then
// *seen is the count of changes made. True when there were more.
bool awaitChanges(uint64_t* seen, std::chrono::steady_clock::duration limit);

// A pass held for a scope; `granted` tells whether the change may go on.
struct changePass {
  changePass() : granted(beginChange()) {}
  ~changePass() {
    if (granted) endChange();
  }
  changePass(const changePass&) = delete;
  changePass& operator=(const changePass&) = delete;
  const bool granted;
};

// Stops giving passes, waits until every pass is given back, then saves the
// history and the counts; a failed save is tried again for a few seconds.
// Returns the last failure, empty once saved. Called by Quit; never with a
// pass held.
std::string saveForQuit(State& state);

}  // namespace app
