/*
 * Writes an accelerator in two text forms: GNOME's keybinding form and the portal's trigger form.
 * Both take the key's name from XKeysymToString and put a modifier name in front for each bit that
 * is set, read from one table. Both forms therefore list modifiers in the same order. A keysym
 * without a name gives an empty string in both.
 */
#include "shell/gnome/shortcut_names.h"

#include <X11/Xlib.h>

namespace gnome {

namespace {

struct Named {
  platform::Modifiers modifier;
  const char* keybinding;
  const char* trigger;
};

// The table's order, not the order of the bits, decides the output: kSuper|kAlt gives
// "<Alt><Super>".
const Named kModifiers[] = {
    {platform::kShift, "<Shift>", "SHIFT"},
    {platform::kControl, "<Control>", "CTRL"},
    {platform::kAlt, "<Alt>", "ALT"},
    {platform::kSuper, "<Super>", "LOGO"},
};

std::string keyName(uint32_t keysym) {
  const char* name = XKeysymToString(keysym);
  return name ? name : "";
}

}  // namespace

std::string keybindingOf(const platform::Accelerator& accelerator) {
  std::string key = keyName(accelerator.keysym);
  if (key.empty()) return "";
  std::string written;
  for (const Named& m : kModifiers)
    if (accelerator.modifiers & m.modifier) written += m.keybinding;
  return written + key;
}

std::string triggerOf(const platform::Accelerator& accelerator) {
  std::string key = keyName(accelerator.keysym);
  if (key.empty()) return "";
  std::string written;
  for (const Named& m : kModifiers)
    if (accelerator.modifiers & m.modifier) written += std::string(m.trigger) + "+";
  return written + key;
}

}  // namespace gnome
