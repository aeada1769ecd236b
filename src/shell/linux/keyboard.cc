// Hot keys, input monitors and event counts, posted keys and the trust check
// on X11.
#include "shell/linux/backend.h"

namespace platform {

void LinuxDesktop::installHotKeyHandler(
    std::function<void(uint32_t signature, uint32_t id)> handler) {}

bool LinuxDesktop::registerHotKey(int32_t keyCode, uint32_t modifiers, uint32_t signature,
                                  uint32_t id, HotKeyRef* ref) {
  static HotKeyRef next = 1;
  *ref = next++;
  return true;
}

void LinuxDesktop::unregisterHotKey(HotKeyRef ref) {}

MonitorId LinuxDesktop::addGlobalMonitor(uint64_t mask,
                                         std::function<void(const InputEvent&)> handler) {
  return 0;
}

MonitorId LinuxDesktop::addLocalMonitor(uint64_t mask,
                                        std::function<void(const InputEvent&)> handler) {
  return 0;
}

void LinuxDesktop::removeMonitor(MonitorId monitor) {}

int64_t LinuxDesktop::eventCount(EventSource source, EventType type) { return 0; }

void LinuxDesktop::postKey(EventSource source, int32_t keyCode, bool down, uint64_t flags) {}

bool LinuxDesktop::accessibilityTrusted(bool prompt) { return false; }

}  // namespace platform
