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

void onReady() {
  // Written again so that the login item names the program where it is now.
  if (loginItem()) setLoginItem(true);
  if (!applyHotkeys()) {
    platAlert(words().historyRefused);
  }
  std::string damaged = damagedHistory();
  if (!damaged.empty()) platAlert(damaged);
  refreshMenu();
  startTask(screenshotLoop);
  startTask(housekeepingLoop);

  bool welcomed;
  {
    std::lock_guard<std::mutex> lock(appLock);
    welcomed = settings.Welcomed;
    settings.Welcomed = true;
    saveSettings();
  }
  // The first start always opens the settings window; later, a start by the
  // login item or in automation mode does not, and any other start does.
  if (!welcomed || (firstArg != "--background" && !automation)) {
    platShowWindow(pageAddress + "&view=settings");
  }
}

void housekeepingLoop() {
  bool reported = false;
  for (int64_t pass = 0;; pass++) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    runPass("housekeeping", &reported, [pass] {
      noteSave(Saved::History, history->Save());
      if (failing(Saved::Settings)) {
        std::lock_guard<std::mutex> lock(appLock);
        saveSettings();
      }
      if (pass % 30 != 0) return;
      int64_t keepDays, maxItems;
      {
        std::lock_guard<std::mutex> lock(appLock);
        keepDays = settings.KeepDays;
        maxItems = settings.MaxItems;
      }
      // A prune removes picture files: never after the last save.
      changePass pass;
      if (pass.granted) history->Prune(keepDays, maxItems);
    });
  }
}

}  // namespace app
