// The double tap of a modifier: press, release within 0.3 s of the press,
// press again within 0.4 s of the release, with no key press or left click
// anywhere in between (the desktop's count of them must not move) and no
// other modifier involved. It fires on the second press as hotkey 1.
#include "bridge.h"
#include "shell/mac_keys.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

struct DoubleTap {
  int32_t armed = 0;    // the bridge's modifier mask, 0 when disarmed
  int phase = 0;        // 0 idle, 1 pressed once, 2 released after the first press
  double time = 0;      // of the last step, from the event's time
  int64_t counter = 0;  // the count of keys and clicks at the first press
};
DoubleTap tap;  // main thread

void arm(int32_t mods) {
  bool watching = tap.armed != 0;
  tap.armed = mods;
  tap.phase = 0;
  if ((mods != 0) != watching) platform::keys().watchInput(mods != 0);
}

}  // namespace

int32_t doubleTapMask() { return tap.armed; }

void forgetDoubleTap() { tap = DoubleTap(); }

}  // namespace shell

namespace platform {

void modifiersChanged(Modifiers held, double seconds) {
  using shell::tap;
  if (tap.armed == 0) return;
  int32_t m = mackeys::maskOf(held);
  int64_t c = keys().keysAndClicks();
  double t = seconds;
  if (m == tap.armed) {
    if (tap.phase == 2 && t - tap.time < 0.4 && c == tap.counter) {
      tap.phase = 0;
      goHotkey(CB_HOTKEY_HISTORY);
    } else {
      tap.phase = 1;
      tap.time = t;
      tap.counter = c;
    }
  } else if (m != 0) {
    tap.phase = 0;
  } else if (tap.phase == 1 && t - tap.time < 0.3 && c == tap.counter) {
    tap.phase = 2;
    tap.time = t;
  } else {
    tap.phase = 0;
  }
}

void keyOrClickSeen() { shell::tap.phase = 0; }

}  // namespace platform

extern "C" void cbDoubleTap(int32_t mods) {
  if (platform::mainThread().isMainThread())
    shell::arm(mods);
  else
    platform::mainThread().post([mods] { shell::arm(mods); });
}
