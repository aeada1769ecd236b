#include "shell/linux/keymap.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cctype>

namespace keymap {
namespace {

struct Entry {
  int32_t macCode;
  unsigned long keysym;
  int position;  // evdev key code + 8
};

// The Mac's virtual key codes of the US keyboard.
const Entry kKeys[] = {
    {0, XK_a, 38},           {1, XK_s, 39},          {2, XK_d, 40},
    {3, XK_f, 41},           {4, XK_h, 43},          {5, XK_g, 42},
    {6, XK_z, 52},           {7, XK_x, 53},          {8, XK_c, 54},
    {9, XK_v, 55},           {10, XK_less, 94},      {11, XK_b, 56},
    {12, XK_q, 24},          {13, XK_w, 25},         {14, XK_e, 26},
    {15, XK_r, 27},          {16, XK_y, 29},         {17, XK_t, 28},
    {18, XK_1, 10},          {19, XK_2, 11},         {20, XK_3, 12},
    {21, XK_4, 13},          {22, XK_6, 15},         {23, XK_5, 14},
    {24, XK_equal, 21},      {25, XK_9, 18},         {26, XK_7, 16},
    {27, XK_minus, 20},      {28, XK_8, 17},         {29, XK_0, 19},
    {30, XK_bracketright, 35}, {31, XK_o, 32},       {32, XK_u, 30},
    {33, XK_bracketleft, 34}, {34, XK_i, 31},        {35, XK_p, 33},
    {36, XK_Return, 36},     {37, XK_l, 46},         {38, XK_j, 44},
    {39, XK_apostrophe, 48}, {40, XK_k, 45},         {41, XK_semicolon, 47},
    {42, XK_backslash, 51},  {43, XK_comma, 59},     {44, XK_slash, 61},
    {45, XK_n, 57},          {46, XK_m, 58},         {47, XK_period, 60},
    {48, XK_Tab, 23},        {49, XK_space, 65},     {50, XK_grave, 49},
    {51, XK_BackSpace, 22},  {53, XK_Escape, 9},     {64, XK_F17, 195},
    {65, XK_KP_Decimal, 91}, {67, XK_KP_Multiply, 63}, {69, XK_KP_Add, 86},
    {75, XK_KP_Divide, 106}, {76, XK_KP_Enter, 104}, {78, XK_KP_Subtract, 82},
    {79, XK_F18, 196},       {80, XK_F19, 197},      {81, XK_KP_Equal, 125},
    {82, XK_KP_0, 90},       {83, XK_KP_1, 87},      {84, XK_KP_2, 88},
    {85, XK_KP_3, 89},       {86, XK_KP_4, 83},      {87, XK_KP_5, 84},
    {88, XK_KP_6, 85},       {89, XK_KP_7, 79},      {90, XK_F20, 198},
    {91, XK_KP_8, 80},       {92, XK_KP_9, 81},      {96, XK_F5, 71},
    {97, XK_F6, 72},         {98, XK_F7, 73},        {99, XK_F3, 69},
    {100, XK_F8, 74},        {101, XK_F9, 75},       {103, XK_F11, 95},
    {105, XK_F13, 191},      {106, XK_F16, 194},     {107, XK_F14, 192},
    {109, XK_F10, 76},       {111, XK_F12, 96},      {113, XK_F15, 193},
    {114, XK_Help, 146},     {115, XK_Home, 110},    {116, XK_Prior, 112},
    {117, XK_Delete, 119},   {118, XK_F4, 70},       {119, XK_End, 115},
    {120, XK_F2, 68},        {121, XK_Next, 117},    {122, XK_F1, 67},
    {123, XK_Left, 113},     {124, XK_Right, 114},   {125, XK_Down, 116},
    {126, XK_Up, 111},
};

// WM_CLASS classes and instances of the common terminals, lower-cased.
const char* const kTerminals[] = {
    "gnome-terminal",     "gnome-terminal-server", "org.gnome.terminal",
    "org.gnome.console",  "kgx",                   "konsole",
    "xfce4-terminal",     "mate-terminal",         "lxterminal",
    "qterminal",          "terminator",            "tilix",
    "com.gexperts.tilix", "xterm",                 "uxterm",
    "urxvt",              "rxvt",                  "alacritty",
    "kitty",              "foot",                  "wezterm",
    "org.wezfurlong.wezterm", "st",               "st-256color",
    "sakura",             "terminology",           "guake",
    "tilda",              "yakuake",               "cool-retro-term",
    "deepin-terminal",    "x-terminal-emulator",   "blackbox",
    "com.raggesilver.blackbox", "ptyxis",          "org.gnome.ptyxis",
};

}  // namespace

Key keyOf(int32_t macCode) {
  for (const Entry& e : kKeys)
    if (e.macCode == macCode) return {e.keysym, e.position};
  return {};
}

unsigned xModifiers(uint32_t carbon, const ModifierBits& bits) {
  unsigned x = 0;
  if (carbon & 256) x |= bits.super;
  if (carbon & 512) x |= bits.shift;
  if (carbon & 2048) x |= bits.alt;
  if (carbon & 4096) x |= bits.control;
  return x;
}

bool isTerminal(const std::string& wmClass) {
  std::string lower = wmClass;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (const char* name : kTerminals)
    if (lower == name) return true;
  return false;
}

}  // namespace keymap
