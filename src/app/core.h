// The core's process-wide state, the data folder and start-up.
//
// appLock guards the settings record, the collecting flag and the paste
// stack. It is never held together with the store's lock: read what you need
// under one, release it, then take the other.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/settings.h"
#include "store/store.h"

namespace app {

extern std::mutex appLock;
extern Settings settings;                 // guarded by appLock
extern bool collecting;                   // guarded by appLock
extern std::vector<std::string> pasteStack;  // card ids, oldest first; appLock
extern std::atomic<int32_t> ignoreNext;   // 0 or 1; atomic store and exchange

// Written once during start-up, before the shell runs.
extern std::string firstArg;      // the first command-line argument
extern bool automation;           // VYR_TEST_KEY of at least 32 bytes
extern std::string testKey;       // that key, in automation mode
extern std::string dataDir;       // the data folder
extern std::string pageAddress;   // from startServer
extern bool desktopBackend;       // the native half runs on the Linux desktop
extern std::unique_ptr<store::Store> history;  // the process-wide store

// A notice for the user and a failure; an empty err means success.
struct Outcome {
  std::string notice;
  std::string err;
};

// Sets automation and testKey from VYR_TEST_KEY (at least 32 bytes).
void readAutomation();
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
std::string initData(bool* running = nullptr);
// Writes settings.json from the record; the caller holds appLock (start-up
// excepted). Returns the failure, empty on success; a failure is also noted
// for the user (keeping.h), and the record in memory stays as it is.
std::string saveSettings();
// The blob file of a card for a form ("png", "rtf", "html").
std::string blobPath(const std::string& id, const std::string& form);
// Runs the action on a detached background thread; no exception leaves it.
// A thread that cannot be made loses the action, as a task that failed would.
void startTask(std::function<void()> action);
// Runs one pass of a loop that must go on: an exception ends only the pass.
// The loop's first failure is reported on standard error, naming the loop;
// *reported remembers it.
void runPass(const char* loop, bool* reported, const std::function<void()>& pass);

}  // namespace app
