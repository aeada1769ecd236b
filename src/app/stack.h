// The paste stack: card ids gathered while collecting (or toggled by hand),
// pasted one by one, oldest first, with the ⌃⌘V hotkey.
//
// The collecting flag and the stack live in the State under appLock; these
// operations change them and then ask the menu to refresh its titles.
// Nothing here fails or reports anything.
#pragma once
#include <string>

#include "app/state.h"

namespace app {

// Collecting → stops and keeps the stack; otherwise a non-empty stack is
// emptied; otherwise collecting starts.
void toggleCollect(State& state);
// Takes every occurrence of the card out of the stack, or appends it once
// when it is not there.
void stackToggle(State& state, const std::string& id);
// Empties the stack and stops collecting.
void stackClear(State& state);
// Pastes the oldest card of the stack (the ⌃⌘V hotkey) and ends collecting;
// a card gone from the history uses up its turn. Not on the main thread.
void pasteNext(State& state);

}  // namespace app
