// The Mac's keyboard in X11 terms: its virtual key codes (the key positions
// of the US keyboard) as X key symbols, its modifiers as X modifier roles,
// and the terminals that paste with Ctrl+Shift+V.
//
// Modifiers: ⌘ is the Super key, ⌃ Control, ⌥ Alt, ⇧ Shift.
#pragma once
#include <cstdint>
#include <string>

namespace keymap {

// The Mac's key code of V, the key of the paste chord.
const int32_t kMacKeyV = 9;

// The X key symbol of a Mac virtual key code, and the X key code of the same
// key position on a pc105 keyboard (the fallback when the current layout has
// no such symbol). Both 0 for a code without a key of ours.
struct Key {
  unsigned long keysym = 0;
  int position = 0;
};
Key keyOf(int32_t macCode);

// The X modifier bits that play each part; they come from the server's
// modifier map (Super and Alt are usually Mod4 and Mod1, Num Lock Mod2).
struct ModifierBits {
  unsigned shift = 1, lock = 2, control = 4, alt = 8, numLock = 16, super = 64;
};
// Carbon-style modifiers (Command 256, Shift 512, Option 2048, Control 4096)
// as X modifier bits.
unsigned xModifiers(uint32_t carbon, const ModifierBits& bits);

// Whether a window of this WM_CLASS class (or instance) is a terminal, where
// Ctrl+V is a control character and pasting is Ctrl+Shift+V.
bool isTerminal(const std::string& wmClass);

}  // namespace keymap
