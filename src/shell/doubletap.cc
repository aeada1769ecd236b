// The double tap of a modifier: press, release within 0.3 s of the press,
// press again within 0.4 s of the release, with no key press or left click
// anywhere in between (the system's event counters must not move) and no
// other modifier involved. It fires on the second press as hotkey 1.
#include "bridge.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace shell {
namespace {

// Left and right mouse down, key down and modifier changes.
const uint64_t kMonitoredEvents = 0x140A;

struct DoubleTap {
  int32_t armed = 0;    // the modifier mask, 0 when disarmed
  int phase = 0;        // 0 idle, 1 pressed once, 2 released after the first press
  double time = 0;      // of the last step, from the event's timestamp
  int64_t counter = 0;  // the event counters at the first press
  platform::MonitorId others = 0, own = 0;
};
DoubleTap tap;

int32_t maskOf(uint64_t flags) {
  int32_t mask = 0;
  if (flags & platform::kFlagCommand) mask |= CB_MOD_COMMAND;
  if (flags & platform::kFlagShift) mask |= CB_MOD_SHIFT;
  if (flags & platform::kFlagOption) mask |= CB_MOD_OPTION;
  if (flags & platform::kFlagControl) mask |= CB_MOD_CONTROL;
  return mask;
}

int64_t counters() {
  using platform::EventSource;
  using platform::EventType;
  return platform::eventCount(EventSource::kCombinedSession, EventType::kKeyDown) +
         platform::eventCount(EventSource::kCombinedSession, EventType::kLeftMouseDown) +
         platform::eventCount(EventSource::kHID, EventType::kKeyDown);
}

void detect(const platform::InputEvent& event) {
  if (tap.armed == 0) return;
  if (event.type != platform::EventType::kFlagsChanged) {
    tap.phase = 0;
    return;
  }
  int32_t m = maskOf(event.flags);
  int64_t c = counters();
  double t = event.timestamp;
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

void arm(int32_t mods) {
  tap.armed = mods;
  tap.phase = 0;
  if (mods != 0 && tap.others == 0) {
    tap.others = platform::addGlobalMonitor(kMonitoredEvents, detect);
    tap.own = platform::addLocalMonitor(kMonitoredEvents, detect);
  } else if (mods == 0 && tap.others != 0) {
    platform::removeMonitor(tap.others);
    platform::removeMonitor(tap.own);
    tap.others = tap.own = 0;
  }
}

}  // namespace

int32_t doubleTapMask() { return tap.armed; }

void forgetDoubleTap() { tap = DoubleTap(); }

}  // namespace shell

extern "C" void cbDoubleTap(int32_t mods) {
  if (platform::isMainThread())
    shell::arm(mods);
  else
    platform::async([mods] { shell::arm(mods); });
}
