// The state of the core for tests and benchmarks.
#pragma once
#include <filesystem>
#include <mutex>
#include <string>

#include "app/state.h"

namespace app {

// The state that the tests of one process share, as the program has one:
// never destroyed, since a background task of a test may outlive the test.
inline State& testState() {
  static State* state = new State;
  return *state;
}

// Makes the state fresh for a test: default settings, nothing collected, no
// flags, the data folder made and a new store on it. Returns the store's
// error, empty on success.
inline std::string resetState(State& state, const std::string& dataDir) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings = Settings();
    state.collecting = false;
    state.pasteStack.clear();
    state.opens = state.drawnOpen = state.drawnAt = 0;
    state.drawnSteps.clear();
  }
  state.ignoreNext.store(0);
  state.lastSelection = LastSelection();
  state.firstArg.clear();
  state.automation = false;
  state.testKey.clear();
  state.pageAddress.clear();
  state.desktopBackend = false;
  state.waylandBackend = false;
  state.abilities = nullptr;
  state.dataDir = dataDir;
  std::filesystem::create_directories(dataDir);
  std::string err;
  state.history = store::Store::Open(dataDir, &err);
  return err;
}

}  // namespace app
