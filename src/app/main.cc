// Start-up: answers --version, makes the data folder ready, starts the local
// server and hands the main thread to the native half's event loop.
#include <cstdio>
#include <string>

#include "app/core.h"
#include "app/plat.h"
#include "bridge.h"
#include "server/server.h"
#include "shell/ai/cbai.h"

int main(int argc, char** argv) {
  // Only the first argument is looked at.
  app::firstArg = argc > 1 ? argv[1] : "";
  if (app::firstArg == "--version") {
    std::fputs("Vantory 0.5.0\n", stdout);
    return 0;
  }
  app::readAutomation();

  std::string err = app::initData();
  if (!err.empty()) {
    // On the main thread the alert returns once it is dismissed.
    app::platAlert("Could not open the history folder: " + err);
    return 1;
  }
  // The native half's model reads where its server is from the settings.
  cbai::useSettingsFile(app::dataDir + "/settings.json");
  std::string address = server::startServer(&err);
  if (!err.empty()) {
    app::platAlert("Could not start: " + err);
    return 1;
  }
  app::pageAddress = address;
  cbRun();
  return 0;
}
