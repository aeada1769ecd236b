// The keyboard: posting Command-V and the accessibility trust check. Both
// run on the calling thread.
#include "bridge.h"
#include "shell/platform.h"

namespace {
const int32_t kKeyV = 9;
}  // namespace

extern "C" {

void cbPasteKey(void) {
  using platform::EventSource;
  platform::postKey(EventSource::kCombinedSession, kKeyV, true, platform::kFlagCommand);
  platform::postKey(EventSource::kCombinedSession, kKeyV, false, platform::kFlagCommand);
}

int32_t cbTrusted(int32_t prompt) { return platform::accessibilityTrusted(prompt == 1) ? 1 : 0; }

}  // extern "C"
