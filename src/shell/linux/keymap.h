// Keys in X11 terms: where a key symbol sits on a pc105 keyboard, our
// modifiers as X modifier roles. Pure, any thread.
#pragma once
#include <cstdint>
#include <string>

#include "shell/platform.h"

namespace keymap {

// The X key code of a key symbol's place on a US pc105 keyboard (evdev code
// + 8): the fallback when the current layout has no such symbol. 0 for a
// symbol of no key there.
int positionOf(uint32_t keysym);

// The X modifier bits that play each part; they come from the server's
// modifier map (Super and Alt are usually Mod4 and Mod1, Num Lock Mod2).
struct ModifierBits {
  unsigned shift = 1, lock = 2, control = 4, alt = 8, numLock = 16, super = 64;
};
unsigned xModifiers(platform::Modifiers modifiers, const ModifierBits& bits);

}  // namespace keymap
