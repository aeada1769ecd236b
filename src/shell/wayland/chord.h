// Where a chord lies in a keymap: the key that gives its symbol, the layout
// (group) it is found in, and the modifier mask to send with it. Found by
// symbol, so Ctrl+V stays Ctrl+V on a Dvorak or a Russian-and-English
// layout. Pure, any thread.
#pragma once
#include <xkbcommon/xkbcommon.h>

#include <cstdint>

#include "shell/wayland/accelerator.h"

namespace wayland {

struct Chord {
  uint32_t key = 0;    // evdev key code (xkb's minus 8)
  uint32_t group = 0;  // the layout to send as the effective one
  uint32_t mods = 0;   // depressed modifiers, in the keymap's own bits
};

// The chord of an accelerator in a keymap, preferring the first layout and
// the key's first level; false when no key of any layout gives the symbol.
bool chordOf(xkb_keymap* keymap, const Accelerator& accelerator, Chord* chord);

}  // namespace wayland
