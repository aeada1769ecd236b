// Alerts and opening addresses.
#include <string>

#include "bridge.h"
#include "shell/native.h"
#include "shell/platform.h"

namespace {

void showAlert(const std::string& message) {
  platform::activateIgnoringOthers();
  platform::runAlert("Vantory", message);
}

}  // namespace

extern "C" {

// Modal on the main thread (before cbRun too, so start-up can end the
// process right after it); queued from any other thread.
void cbAlert(const char* message) {
  std::string m = shell::copyOf(message);
  if (platform::isMainThread())
    showAlert(m);
  else
    platform::async([m] { showAlert(m); });
}

void cbOpenURL(const char* url) {
  std::string u = shell::copyOf(url);
  platform::async([u] { platform::openURL(u); });
}

}  // extern "C"
