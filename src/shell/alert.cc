// Alerts and opening addresses.
#include <string>

#include "bridge.h"
#include "shell/native.h"
#include "shell/platform.h"

extern "C" {

// Modal on the main thread (before cbRun too, so start-up can end the
// process right after it); queued from any other thread.
void cbAlert(const char* message) {
  std::string m = shell::copyOf(message);
  if (platform::mainThread().isMainThread())
    platform::workspace().alert("Vantory", m);
  else
    platform::mainThread().post([m] { platform::workspace().alert("Vantory", m); });
}

void cbOpenURL(const char* url) {
  std::string u = shell::copyOf(url);
  platform::mainThread().post([u] { platform::workspace().openURL(u); });
}

}  // extern "C"
