// A key chord in the desktop's terms: a key symbol (xkbcommon's, as for the
// key's first level: v, not V) and the modifiers held with it.
#pragma once
#include <cstdint>

namespace wayland {

struct Modifiers {
  bool shift = false, control = false, alt = false, super = false;
};

struct Accelerator {
  uint32_t keysym = 0;
  Modifiers modifiers;
};

}  // namespace wayland
