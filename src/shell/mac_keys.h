// Between the Mac's keys and the platform layer's accelerators. A recorded
// shortcut is stored in settings.json, and a hotkey crosses the bridge, as a
// Mac virtual key code (the place of the key on a US keyboard) with the mask
// 1 Command, 2 Shift, 4 Option, 8 Control; the layer names a key by the key
// symbol of that place and holds Super, Shift, Alt and Control. Command is
// Super, Option is Alt. Pure, any thread.
#pragma once
#include <cstdint>

#include "shell/platform.h"

namespace mackeys {

// The key symbol of a Mac key code; 0 for a code that names no key of ours
// (a modifier key, a code no keyboard has).
uint32_t keysymOf(int32_t keyCode);
// The Mac key code of a key symbol; -1 for a symbol that has none.
int32_t keyCodeOf(uint32_t keysym);

platform::Modifiers modifiersOf(int32_t mask);
int32_t maskOf(platform::Modifiers modifiers);

// Key code and mask as an accelerator; its keysym is 0 when the code names
// no key of ours.
platform::Accelerator acceleratorOf(int32_t keyCode, int32_t mask);
// And back; false when the key has no Mac key code.
bool macKeyOf(const platform::Accelerator& accelerator, int32_t* keyCode, int32_t* mask);

}  // namespace mackeys
