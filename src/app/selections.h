// What the user selects (the primary selection) becomes a card when the
// user asked for that. Dragging over more text makes a new selection for
// each stretch; one that grows out of the last selection, soon after it,
// replaces the card that one made rather than adding a card of its own.
#pragma once
#include <cstdint>
#include <string>

namespace app {

struct State;
struct Clip;

// How soon after the last selection a growing one replaces its card.
const int64_t kGrowWindowMs = 3000;

// The last selection kept: its card, its text, when (steady milliseconds),
// and whether it made that card (rather than bringing an earlier copy to
// the front). Main thread.
struct LastSelection {
  std::string id;
  std::string text;
  int64_t at = 0;
  bool made = false;
};

// Whether `later` grew out of `earlier`, selected `elapsedMs` after it: it
// starts or ends with that text and is longer, within kGrowWindowMs.
bool growsFrom(const std::string& earlier, const std::string& later, int64_t elapsedMs);

// Keeps a text selection as a card when the settings say so. The capture
// rules for secrets, excluded apps and pausing were applied before.
void keepSelection(State& state, Clip clip);

}  // namespace app
