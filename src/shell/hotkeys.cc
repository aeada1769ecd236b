// System-wide hotkeys: a table of 16 slots indexed by hotkey id, each empty
// or holding the accelerator registered under that id.
#include "bridge.h"
#include "shell/mac_keys.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

const int kSlots = 16;

struct Slot {
  bool held = false;
  platform::Accelerator accelerator;
};
Slot slots[kSlots];  // main thread

bool same(const platform::Accelerator& a, const platform::Accelerator& b) {
  return a.keysym == b.keysym && a.modifiers == b.modifiers;
}

int32_t registerHotkey(int32_t id, int32_t keyCode, int32_t mods) {
  // An id without a slot can hold nothing.
  if (id < 0 || id >= kSlots) return keyCode < 0 ? 1 : 0;
  if (slots[id].held) {
    platform::keys().unregisterHotkey(id);
    slots[id] = Slot();
  }
  if (keyCode < 0) return 1;
  platform::Accelerator accelerator = mackeys::acceleratorOf(keyCode, mods);
  if (accelerator.keysym == 0) return 0;
  // One combination serves one id.
  for (const Slot& other : slots)
    if (other.held && same(other.accelerator, accelerator)) return 0;
  if (!platform::keys().registerHotkey(id, accelerator)) return 0;
  slots[id] = {true, accelerator};
  return 1;
}

}  // namespace

void forgetHotkeys() {
  for (Slot& slot : slots) slot = Slot();
}

}  // namespace shell

namespace platform {

void hotkeyPressed(int32_t id) { goHotkey(id); }

}  // namespace platform

extern "C" int32_t cbHotkey(int32_t id, int32_t keyCode, int32_t mods) {
  int32_t result = 0;
  platform::sync([&] { result = shell::registerHotkey(id, keyCode, mods); });
  return result;
}
