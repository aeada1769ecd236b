// When the clipboard is left empty because its owner went away, the last
// copy is offered again, but a copy the user makes in that moment always
// wins: the offer waits for a round trip and is made only when no
// selection came meanwhile, and a copy whose read was cut short is never
// stood in for by the one before it. Pure: the clipboard tells it what the
// compositor said and does what it answers. Main thread.
#pragma once
#include <cstdint>

#include "shell/wayland/offers.h"

namespace wayland {

struct KeepAlive {
  uint64_t selections = 0;  // selections announced so far, the empty one too
  bool known = false;       // `last` is what the clipboard held last
  uint64_t offeredAt = 0;   // selections when we offered again; 0 when none waits
};

// A selection was announced: ours (a write, or the last copy offered
// again), another client's, or none (the clipboard left empty).
enum class Selected { kOurs, kOthers, kEmpty };
void keepSelected(KeepAlive* keep, Selected which);
// `last` now holds what the clipboard holds: read whole, or our write.
void keepKnown(KeepAlive* keep);
// The mark the round trip after an empty clipboard carries.
uint64_t keepMark(const KeepAlive& keep);
// The round trip came back: whether to offer `last` again. Only when no
// selection came since the clipboard was left empty, `last` is what it
// held, and keepsAlive(last).
bool keepOffersAgain(KeepAlive* keep, uint64_t mark, const Copy& last);
// Our offer came back as the selection: false when another client's
// selection came between our offer and its answer, which ours replaced.
bool keepAnswered(KeepAlive* keep);

}  // namespace wayland
