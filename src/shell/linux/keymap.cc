/*
 * Maps an X key symbol to the X key code of its place on a US pc105 keyboard by searching a fixed
 * table, and turns the program's modifier flags into X modifier bits, using the bit for each role
 * that the caller read from the server's modifier map. Both functions are pure and share no state
 * between calls.
 */
#include "shell/linux/keymap.h"

#include <X11/keysym.h>


namespace keymap {
namespace {

// One table entry: a key symbol and where its key sits. The lookup returns the first entry that
// matches.
struct Place {
  uint32_t keysym;
  int position;  // evdev key code + 8
};

// The keys of a US pc105 keyboard.
const Place kPlaces[] = {
    {XK_a, 38}, {XK_s, 39}, {XK_d, 40}, {XK_f, 41}, {XK_h, 43}, {XK_g, 42}, {XK_z, 52},
    {XK_x, 53}, {XK_c, 54}, {XK_v, 55}, {XK_less, 94}, {XK_b, 56}, {XK_q, 24}, {XK_w, 25},
    {XK_e, 26}, {XK_r, 27}, {XK_y, 29}, {XK_t, 28}, {XK_1, 10}, {XK_2, 11}, {XK_3, 12},
    {XK_4, 13}, {XK_6, 15}, {XK_5, 14}, {XK_equal, 21}, {XK_9, 18}, {XK_7, 16}, {XK_minus, 20},
    {XK_8, 17}, {XK_0, 19}, {XK_bracketright, 35}, {XK_o, 32}, {XK_u, 30}, {XK_bracketleft, 34},
    {XK_i, 31}, {XK_p, 33}, {XK_Return, 36}, {XK_l, 46}, {XK_j, 44}, {XK_apostrophe, 48},
    {XK_k, 45}, {XK_semicolon, 47}, {XK_backslash, 51}, {XK_comma, 59}, {XK_slash, 61},
    {XK_n, 57}, {XK_m, 58}, {XK_period, 60}, {XK_Tab, 23}, {XK_space, 65}, {XK_grave, 49},
    {XK_BackSpace, 22}, {XK_Escape, 9}, {XK_F17, 195}, {XK_KP_Decimal, 91}, {XK_KP_Multiply, 63},
    {XK_KP_Add, 86}, {XK_KP_Divide, 106}, {XK_KP_Enter, 104}, {XK_KP_Subtract, 82}, {XK_F18, 196},
    {XK_F19, 197}, {XK_KP_Equal, 125}, {XK_KP_0, 90}, {XK_KP_1, 87}, {XK_KP_2, 88}, {XK_KP_3, 89},
    {XK_KP_4, 83}, {XK_KP_5, 84}, {XK_KP_6, 85}, {XK_KP_7, 79}, {XK_F20, 198}, {XK_KP_8, 80},
    {XK_KP_9, 81}, {XK_F5, 71}, {XK_F6, 72}, {XK_F7, 73}, {XK_F3, 69}, {XK_F8, 74}, {XK_F9, 75},
    {XK_F11, 95}, {XK_F13, 191}, {XK_F16, 194}, {XK_F14, 192}, {XK_F10, 76}, {XK_F12, 96},
    {XK_F15, 193}, {XK_Help, 146}, {XK_Home, 110}, {XK_Prior, 112}, {XK_Delete, 119}, {XK_F4, 70},
    {XK_End, 115}, {XK_F2, 68}, {XK_Next, 117}, {XK_F1, 67}, {XK_Left, 113}, {XK_Right, 114},
    {XK_Down, 116}, {XK_Up, 111},
};

}  // namespace

// The search is linear over the table. A symbol absent from it gives 0, and so do modifiers and
// capitals such as XK_V, since only lowercase letters are listed. For example, XK_v gives 55.
int positionOf(uint32_t keysym) {
  // A keysym of 0 never matches, so 0 always yields 0.
  for (const Place& p : kPlaces)
    if (keysym != 0 && p.keysym == keysym) return p.position;
  return 0;
}

// Each flag that is set ORs in the bit of its role. The lock and numLock bits are never added
// here. With the default bits, kSuper|kShift gives 64|1 = 65, and a server that puts Super on Mod3
// (super = 32) gives 32 for kSuper.
unsigned xModifiers(platform::Modifiers modifiers, const ModifierBits& bits) {
  unsigned x = 0;
  if (modifiers & platform::kSuper) x |= bits.super;
  if (modifiers & platform::kShift) x |= bits.shift;
  if (modifiers & platform::kAlt) x |= bits.alt;
  if (modifiers & platform::kControl) x |= bits.control;
  return x;
}

}  // namespace keymap
