// The application's state: one object, made once at start-up and passed by
// reference to the core's operations and the server. The native half's
// entry points (bridge.h) reach the same object through entry.h.
//
// Locks, the contract for everything that touches the state:
// - appLock, one plain non-recursive lock, guards settings, collecting,
//   pasteStack and the failures of the last saves. It is held only for
//   short reads and writes and while settings.json is saved.
// - The store (history) has a lock of its own; so has the model's cached
//   readiness (ai.h).
// - No code holds two of these at once: it reads what it needs under one,
//   releases it, and only then calls the store, the native half or another
//   part. Two exceptions hold a lock across a call that takes none: the
//   settings action calls the custom-shortcut test and the login item with
//   appLock held. And the readiness check of the model holds its own lock
//   while the native half reads the model server's choice under appLock;
//   so appLock is never held while the model's readiness is asked.
// - ignoreNext changes only by atomic store and exchange.
// - The rest is written once during start-up, before the native half runs,
//   and only read after.
#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/selections.h"
#include "app/settings.h"
#include "store/store.h"

namespace app {

struct State {
  std::mutex appLock;
  Settings settings;                    // appLock
  bool collecting = false;              // appLock
  std::vector<std::string> pasteStack;  // card ids, oldest first; appLock
  // Why the last save of the history, and of the settings, failed; empty
  // once one succeeds (keeping.h). appLock.
  std::string historyUnsaved, settingsUnsaved;
  std::atomic<int32_t> ignoreNext{0};   // 0 or 1
  // The last selection kept as a card (selections.h); the native half's
  // main thread only.
  LastSelection lastSelection;
  // Each show of the panel has a number (opens: the last one given); the
  // page reports the cards of a show drawn by its number. drawnOpen is the
  // newest show reported drawn, drawnAt when (steady clock, nanoseconds),
  // drawnSteps how long the page's steps took, as it said. appLock.
  int64_t opens = 0, drawnOpen = 0, drawnAt = 0;
  std::string drawnSteps;

  // Written once during start-up.
  std::string firstArg;     // the first command-line argument
  bool automation = false;  // VYR_TEST_KEY of at least 32 bytes
  std::string testKey;      // that key, in automation mode
  std::string dataDir;      // the data folder
  std::string pageAddress;  // from startServer
  bool desktopBackend = false;  // the native half runs on the Linux desktop
  // Any thread: the PNG of the icon of the application with this identifier,
  // empty when there is none; unset, no icons.
  std::function<std::string(const std::string& id)> appIcon;
  bool waylandBackend = false;  // and on Wayland rather than X11
  // Any thread: what works on this desktop, asked afresh each time, by
  // ability ("watching", "hotkey", "paste": word keys of the settings
  // window's sentences; "command": the command line to bind), an empty one
  // left out; unset, nothing is said.
  std::function<std::map<std::string, std::string>()> abilities;
  // Any thread: adds (true) or removes GNOME's own keybinding for the
  // panel's hotkey; false when it cannot. Unset: there is none.
  std::function<bool(bool add)> gnomeShortcut;
  std::unique_ptr<store::Store> history;
};

}  // namespace app
