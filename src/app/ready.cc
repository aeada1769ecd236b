#include "app/ready.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "app/changes.h"
#include "app/core.h"
#include "app/hotkeys.h"
#include "app/keeping.h"
#include "app/login.h"
#include "app/menu.h"
#include "app/plat.h"
#include "app/words.h"
#include "app/shots.h"

namespace app {

void onReady(State& state) {
  // Written again so that the login item names the program where it is now.
  if (loginItem()) setLoginItem(true);
  if (!applyHotkeys(state)) {
    platAlert(words(state).historyRefused);
  }
  std::string damaged = damagedHistory(state);
  if (!damaged.empty()) platAlert(damaged);
  refreshMenu(state);
  startTask([&state] { screenshotLoop(state); });
  startTask([&state] { housekeepingLoop(state); });

  bool welcomed;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    welcomed = state.settings.Welcomed;
    state.settings.Welcomed = true;
    saveSettings(state);
  }
  // The first start always opens the settings window; later, a start by the
  // login item or in automation mode does not, and any other start does.
  if (!welcomed || (state.firstArg != "--background" && !state.automation)) {
    platShowWindow(state.pageAddress + "&view=settings");
  }
}

void housekeepingLoop(State& state) {
  using std::chrono::steady_clock;
  constexpr auto kSaveWithin = std::chrono::milliseconds(1500);
  constexpr auto kPruneEvery = std::chrono::seconds(60);
  bool reported = false;
  uint64_t seen = changesMade();
  steady_clock::time_point pruneAt = steady_clock::now() + std::chrono::seconds(2);
  for (;;) {
    bool failing;
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      failing = !state.historyUnsaved.empty() || !state.settingsUnsaved.empty();
    }
    // Changes made while it waits go into the same save.
    if (failing) {
      std::this_thread::sleep_for(std::chrono::seconds(2));
    } else if (awaitChanges(&seen, pruneAt - steady_clock::now())) {
      std::this_thread::sleep_for(kSaveWithin);
    }
    bool prune = steady_clock::now() >= pruneAt;
    if (prune) pruneAt = steady_clock::now() + kPruneEvery;
    runPass("housekeeping", &reported, [&state, prune] {
      std::string err = state.history->Save();
      {
        std::lock_guard<std::mutex> lock(state.appLock);
        noteSave(state, Saved::History, err);
        if (!state.settingsUnsaved.empty()) saveSettings(state);
      }
      if (!prune) return;
      int64_t keepDays, maxItems;
      {
        std::lock_guard<std::mutex> lock(state.appLock);
        keepDays = state.settings.KeepDays;
        maxItems = state.settings.MaxItems;
      }
      // A prune removes picture files: never after the last save.
      changePass pass;
      if (pass.granted) state.history->Prune(keepDays, maxItems);
    });
  }
}

}  // namespace app
