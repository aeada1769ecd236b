// The AI actions, core side: the model's readiness, running an action on a
// card, and keeping (and pasting) a text as a new card.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/core.h"

namespace app {

// A code and the label shown for it.
struct labelled {
  std::string Code;
  std::string Label;
};

// The six actions and the fourteen target languages, in order.
const std::vector<labelled>& aiActions();
const std::vector<std::string>& aiLanguages();

struct AIReady {
  bool ready = false;
  std::string why;
};
// The model's readiness, cached for 20 seconds. The check runs under the
// cache's own lock (the AI status lock), so callers that arrive meanwhile
// wait for its answer. Never called with appLock held: the native half's
// check reads the model server's choice under appLock.
AIReady aiStatus();
// Makes the next aiStatus check anew, as after a change of the model server.
void aiRecheck();
// The clock of the readiness cache; tests replace it.
extern std::function<std::chrono::steady_clock::time_point()> aiNow;

struct TextResult {
  std::string text;
  std::string err;
};
// Runs the action code on the card's text, translating into language (one
// of aiLanguages, for "translate" only). Fails with a sentence for the user.
TextResult aiRun(State& state, const std::string& id, const std::string& action,
                 const std::string& language);
// Keeps text as a new card with origin ("AI", "Text tool" or "Edited") as
// its application, or moves an equal card to the front; pastes it too when
// paste is true. Not for the main thread: pasting waits for it.
Outcome useText(State& state, const std::string& text, bool paste, const std::string& origin);

}  // namespace app
