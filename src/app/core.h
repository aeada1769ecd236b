// The data folder, start-up, and the core's background tasks.
#pragma once
#include <functional>
#include <string>

#include "app/state.h"

namespace app {

// A notice for the user and a failure; an empty err means success.
struct Outcome {
  std::string notice;
  std::string err;
};

// Sets automation and testKey from VYR_TEST_KEY (at least 32 bytes).
void readAutomation(State& state);
// The folder that holds the data folder (the XDG data home on Linux), or an
// error in *err.
std::string dataRoot(std::string* err);
// The data folder's path, without touching it; an error in *err.
std::string dataFolder(std::string* err);
// Makes the data folder ready, loads the settings, opens the store. Returns
// an error text, empty on success. When another process runs on the same
// data folder, sets *running (when given) and returns before it reads or
// changes anything in the folder. When the history cannot be read, or a
// link stands for one of the data files, returns that error having changed
// nothing in the folder.
std::string initData(State& state, bool* running = nullptr);
// Writes settings.json from the record; the caller holds appLock (start-up
// excepted). Returns the failure, empty on success; a failure is also noted
// for the user (keeping.h), and the record in memory stays as it is.
std::string saveSettings(State& state);
// The blob file of a card for a form ("png", "rtf", "html").
std::string blobPath(const State& state, const std::string& id, const std::string& form);
// Runs the action on a detached background thread; no exception leaves it.
// A thread that cannot be made loses the action, as a task that failed would.
void startTask(std::function<void()> action);
// Runs one pass of a loop that must go on: an exception ends only the pass.
// The loop's first failure is reported on standard error, naming the loop;
// *reported remembers it.
void runPass(const char* loop, bool* reported, const std::function<void()>& pass);

}  // namespace app
