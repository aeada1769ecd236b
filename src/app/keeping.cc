/*
 * Turns save outcomes into messages for the user. noteSave keeps the current failure of each file
 * in the state and writes to standard error only when that failure changes. warnings builds the
 * page's sentences from those records and from the damaged history.
 */
#include "app/keeping.h"

#include <cstdio>

namespace app {

void noteSave(State& state, Saved what, const std::string& err) {
  bool history = what == Saved::History;
  std::string& last = history ? state.historyUnsaved : state.settingsUnsaved;
  // A repeat of the last outcome prints nothing, including success after success; a failure
  // followed by a success prints the recovery line once.
  if (err == last) return;
  const char* name = history ? "history" : "settings";
  if (err.empty())
    std::fprintf(stderr, "Vantory saved the %s again.\n", name);
  else
    std::fprintf(stderr, "Vantory could not save the %s (%s) and tries again.\n", name, err.c_str());
  last = err;
}

std::vector<std::string> warnings(const State& state) {
  std::vector<std::string> out;
  std::string damaged = damagedHistory(state);
  if (!damaged.empty()) out.push_back(damaged);
  if (!state.historyUnsaved.empty())
    out.push_back("Vantory cannot save your history (" + state.historyUnsaved +
                  "). It keeps trying; until it can, what you copy is lost when Vantory ends.");
  if (!state.settingsUnsaved.empty())
    out.push_back("Vantory cannot save your settings (" + state.settingsUnsaved +
                  "). It keeps trying; until it can, changes to them are lost when Vantory ends.");
  return out;
}

std::string damagedHistory(const State& state) {
  // No history object yet, or one read whole, gives no sentence.
  if (!state.history || state.history->Damaged().empty()) return "";
  return "Vantory could not read all of its history: the file was damaged. It kept it as " +
         state.dataDir + "/" + state.history->Damaged() + " and goes on with the cards it could read.";
}

}  // namespace app
