// System-wide hot keys: a table of 16 slots indexed by hotkey id, each empty
// or holding a registration under the signature "VYRL".
#include "bridge.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

const uint32_t kSignature = ('V' << 24) | ('Y' << 16) | ('R' << 8) | 'L';
const int kSlots = 16;

platform::HotKeyRef slots[kSlots] = {};
bool handlerInstalled = false;

// The bridge's modifier mask as Carbon modifiers.
uint32_t carbonModifiers(int32_t mods) {
  uint32_t carbon = 0;
  if (mods & CB_MOD_COMMAND) carbon |= 256;
  if (mods & CB_MOD_SHIFT) carbon |= 512;
  if (mods & CB_MOD_OPTION) carbon |= 2048;
  if (mods & CB_MOD_CONTROL) carbon |= 4096;
  return carbon;
}

int32_t registerHotkey(int32_t id, int32_t keyCode, int32_t mods) {
  if (!handlerInstalled) {
    // The id of a pressed key goes to the core as it is; the signature is
    // not checked.
    platform::installHotKeyHandler(
        [](uint32_t, uint32_t pressed) { goHotkey(static_cast<int32_t>(pressed)); });
    handlerInstalled = true;
  }
  // An id without a slot can hold nothing.
  if (id < 0 || id >= kSlots) return keyCode < 0 ? 1 : 0;
  if (slots[id] != 0) {
    platform::unregisterHotKey(slots[id]);
    slots[id] = 0;
  }
  if (keyCode < 0) return 1;
  platform::HotKeyRef ref = 0;
  if (!platform::registerHotKey(keyCode, carbonModifiers(mods), kSignature,
                                static_cast<uint32_t>(id), &ref))
    return 0;
  slots[id] = ref;
  return 1;
}

}  // namespace

void forgetHotkeys() {
  for (platform::HotKeyRef& slot : slots) slot = 0;
  handlerInstalled = false;
}

}  // namespace shell

extern "C" int32_t cbHotkey(int32_t id, int32_t keyCode, int32_t mods) {
  int32_t result = 0;
  platform::sync([&] { result = shell::registerHotkey(id, keyCode, mods); });
  return result;
}
