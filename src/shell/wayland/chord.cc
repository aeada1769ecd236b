#include "shell/wayland/chord.h"

namespace wayland {
namespace {

uint32_t bit(xkb_keymap* keymap, const char* name) {
  xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
  return index == XKB_MOD_INVALID ? 0 : 1u << index;
}

// The modifiers that reach a level of a key, the fewest first; false when
// the level cannot be reached.
bool levelMods(xkb_keymap* keymap, xkb_keycode_t code, xkb_layout_index_t layout,
               xkb_level_index_t level, uint32_t* mods) {
  xkb_mod_mask_t masks[8];
  size_t n = xkb_keymap_key_get_mods_for_level(keymap, code, layout, level, masks, 8);
  if (n == 0) return false;
  *mods = masks[0];
  for (size_t i = 1; i < n; i++)
    if (__builtin_popcount(masks[i]) < __builtin_popcount(*mods)) *mods = masks[i];
  return true;
}

}  // namespace

bool chordOf(xkb_keymap* keymap, const Accelerator& accelerator, Chord* chord) {
  xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap);
  xkb_keycode_t first = xkb_keymap_min_keycode(keymap), last = xkb_keymap_max_keycode(keymap);
  for (xkb_layout_index_t layout = 0; layout < layouts; layout++)
    for (xkb_level_index_t level = 0; level < 4; level++)
      for (xkb_keycode_t code = first; code <= last && code >= 8; code++) {
        if (layout >= xkb_keymap_num_layouts_for_key(keymap, code) ||
            level >= xkb_keymap_num_levels_for_key(keymap, code, layout))
          continue;
        const xkb_keysym_t* syms = nullptr;
        int n = xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms);
        if (n != 1 || syms[0] != accelerator.keysym) continue;
        uint32_t mods = 0;
        if (!levelMods(keymap, code, layout, level, &mods)) continue;
        const Modifiers& m = accelerator.modifiers;
        if (m.shift) mods |= bit(keymap, XKB_MOD_NAME_SHIFT);
        if (m.control) mods |= bit(keymap, XKB_MOD_NAME_CTRL);
        if (m.alt) mods |= bit(keymap, XKB_MOD_NAME_ALT);
        if (m.super) mods |= bit(keymap, XKB_MOD_NAME_LOGO);
        *chord = {code - 8, layout, mods};
        return true;
      }
  return false;
}

}  // namespace wayland
