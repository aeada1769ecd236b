#include "app/stack.h"

#include <algorithm>

#include "app/menu.h"
#include "app/paste.h"
#include "bridge.h"

namespace app {

void toggleCollect(State& state) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    if (state.collecting)
      state.collecting = false;
    else if (!state.pasteStack.empty())
      state.pasteStack.clear();
    else
      state.collecting = true;
  }
  refreshMenu(state);
  cbPanelRefresh();
}

void stackToggle(State& state, const std::string& id) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    std::vector<std::string>& stack = state.pasteStack;
    auto gone = std::remove(stack.begin(), stack.end(), id);
    if (gone == stack.end())
      stack.push_back(id);
    else
      stack.erase(gone, stack.end());
  }
  refreshMenu(state);
}

void stackClear(State& state) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.pasteStack.clear();
    state.collecting = false;
  }
  refreshMenu(state);
}

namespace {
// One paste of the stack at a time, taken before any other lock: the next
// card goes on the pasteboard only once the paste of the one before is done
// (the shell's paste keystroke returns when the window in front has read it).
std::mutex pasteNextLock;
}  // namespace

void pasteNext(State& state) {
  std::lock_guard<std::mutex> one(pasteNextLock);
  std::string id;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    if (state.pasteStack.empty()) return;
    id = state.pasteStack.front();
    state.pasteStack.erase(state.pasteStack.begin());
    state.collecting = false;
  }
  store::Item card;
  if (state.history->Get(id, &card)) {
    writeItem(state, false, card);
    state.history->Note(1, card.ID);  // one paste of the card
    finishPaste(state, PasteFrom::Stack);
  }
  refreshMenu(state);
}

}  // namespace app
