// The keyboard: the paste keystroke and whether keystrokes can be sent.
// Both run on the calling thread.
#include "bridge.h"
#include "shell/platform.h"

extern "C" {

void cbPasteKey(void) { platform::keys().sendPaste(); }

int32_t cbTrusted(int32_t prompt) { return platform::keys().canSendKeys(prompt == 1) ? 1 : 0; }

}  // extern "C"
