#include "app/stack.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "app/core.h"
#include "app/menu.h"
#include "app/paste.h"
#include "bridge.h"

namespace app {

void toggleCollect() {
  {
    std::lock_guard<std::mutex> lock(appLock);
    if (collecting)
      collecting = false;
    else if (!pasteStack.empty())
      pasteStack.clear();
    else
      collecting = true;
  }
  refreshMenu();
  cbPanelRefresh();
}

void stackToggle(const std::string& id) {
  {
    std::lock_guard<std::mutex> lock(appLock);
    auto gone = std::remove(pasteStack.begin(), pasteStack.end(), id);
    if (gone == pasteStack.end())
      pasteStack.push_back(id);
    else
      pasteStack.erase(gone, pasteStack.end());
  }
  refreshMenu();
}

void stackClear() {
  {
    std::lock_guard<std::mutex> lock(appLock);
    pasteStack.clear();
    collecting = false;
  }
  refreshMenu();
}

namespace {
// One paste of the stack at a time, taken before any other lock: the next
// card goes on the pasteboard only once the paste of the one before is done
// (the shell's paste keystroke returns when the window in front has read it).
std::mutex pasteNextLock;
}  // namespace

void pasteNext() {
  std::lock_guard<std::mutex> one(pasteNextLock);
  std::string id;
  {
    std::lock_guard<std::mutex> lock(appLock);
    if (pasteStack.empty()) return;
    id = pasteStack.front();
    pasteStack.erase(pasteStack.begin());
    collecting = false;
  }
  store::Item card;
  if (history->Get(id, &card)) {
    writeItem(false, card);
    history->Note(1, card.ID);  // one paste of the card
    if (cbTrusted(0)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      cbPasteKey();
    }
  }
  refreshMenu();
}

}  // namespace app
