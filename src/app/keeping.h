// What the user is told about the keeping of their data: saves of the
// history and the settings that fail, and a damaged history set aside at
// start. A failure is said on standard error once for each cause, and shown
// on the page until a save of that file succeeds again.
#pragma once
#include <string>
#include <vector>

namespace app {

enum class Saved { History, Settings };

// Notes the outcome of a save: err is the failure, empty on success.
void noteSave(Saved what, const std::string& err);
// Whether the last save of the file failed.
bool failing(Saved what);
// A sentence for each thing the user should know now: saves that fail and a
// damaged history kept aside. Empty when all is well.
std::vector<std::string> warnings();
// The sentence about the damaged history that start-up kept aside; empty
// when the history was read whole.
std::string damagedHistory();

}  // namespace app
