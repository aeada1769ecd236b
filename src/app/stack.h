// The paste stack: card ids collected while collecting, pasted one by one.
#pragma once
#include <string>

namespace app {

// Starts or stops collecting (three outcomes by state).
void toggleCollect();
// Adds the card to the end of the stack, or takes it out when it is there.
void stackToggle(const std::string& id);
// Empties the stack and stops collecting.
void stackClear();
// Pastes the oldest card of the stack (the ⌃⌘V hotkey).
void pasteNext();

}  // namespace app
