// Putting cards back on the pasteboard and pasting them.
//
// paste serves the page's paste actions; writeItem turns one card into a
// pasteboard write of the right kind; finishPaste ends every paste once the
// content is on the pasteboard. None of these may run on the main thread:
// the write and the hiding wait for it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/core.h"
#include "app/templates.h"
#include "store/store.h"

namespace app {

// Pastes one card (id, plain, fill) or, when ids is not empty, several
// cards joined as one text. Returns the notice and the failure.
Outcome paste(State& state, const std::string& id, bool plain, const std::optional<Answers>& fill,
              const std::vector<std::string>& ids);
// Writes one card to the pasteboard; reports nothing.
void writeItem(const State& state, bool plain, const store::Item& card);

// What was pasted, which decides how the paste ends.
enum class PasteFrom {
  Card,      // a card picked in the panel
  KeptText,  // a text of the AI actions or the text tools, kept as a card
  Stack,     // the next card of the paste stack
};
// The last steps of a paste: the panel is hidden (not for the stack); then,
// unless pasting straight away is off (the stack does not ask), the paste
// keystroke is sent after a short wait (140 ms, 60 ms for the stack) when
// keystrokes may be sent. Returns the notice that says how to paste when it
// was not sent: "press" for a card with pasting straight away off and for
// a kept text, the permission's words for a card; nothing for the stack.
std::string finishPaste(State& state, PasteFrom from);

}  // namespace app
