// Putting cards back on the pasteboard and pasting them.
//
// paste serves the page's paste actions; writeItem turns one card into a
// pasteboard write of the right kind; finishPaste hides the panel and then
// either sends ⌘V (after 140 ms) or tells the user how to paste. None of
// these may run on the main thread: the write and the hiding wait for it.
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
Outcome paste(const std::string& id, bool plain, const std::optional<Answers>& fill,
              const std::vector<std::string>& ids);
// Writes one card to the pasteboard; reports nothing.
void writeItem(bool plain, const store::Item& card);
// Hides the panel and sends the paste keystroke, or says how to paste.
// Returns the notice for the user.
std::string finishPaste();

}  // namespace app
