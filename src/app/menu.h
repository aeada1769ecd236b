// The core's side of the status menu and the panel.
#pragma once
#include <cstdint>
#include <string>

namespace app {

// The action of a menu tag; runs in the background task goMenu started.
void onMenu(int32_t tag);
// Sets the menu's changing titles and the status symbol.
void refreshMenu();
// Opens the feature-request mail.
void featureRequest();
// Shows the panel on a board, or on the whole history when board is empty.
void showPanel(const std::string& board);

}  // namespace app
