// The core's side of the status menu and the panel.
//
// onMenu runs one menu action to its end; goMenu calls it on a background
// task of its own. refreshMenu and showPanel take appLock themselves, so
// callers must not hold it.
#pragma once
#include <cstdint>
#include <string>

#include "app/state.h"

namespace app {

// The action of a menu tag; runs in the background task goMenu started.
// Unknown tags do nothing.
void onMenu(State& state, int32_t tag);
// Sets the menu's changing titles and the status symbol.
void refreshMenu(State& state);
// Quits: saves the history, then ends the program through the native half,
// with status 0. When the history cannot be saved, says so on standard
// error (from the menu in an alert first, which the native half shows
// before anything queued after it) and ends the program with status 1.
void quit(State& state, bool fromMenu);
// Opens the feature-request mail.
void featureRequest(const State& state);
// Shows the panel on a board, or on the whole history when board is empty.
void showPanel(State& state, const std::string& board);
// The panel's page, opened on a board ("" the history).
std::string panelAddress(const State& state, const std::string& board);

}  // namespace app
