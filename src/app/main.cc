// Start-up: answers --version, makes the data folder ready, starts the local
// server and hands the main thread to the native half's event loop.
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/core.h"
#include "app/plat.h"
#include "app/signals.h"
#include "bridge.h"
#include "server/server.h"
#include "shell/ai/cbai.h"
#include "shell/desktop.h"

namespace {

// Reading a large history touches tens of megabytes of fresh memory, and
// faulting it in 4 KiB at a time took most of the start-up. With this
// setting the allocator asks for transparent huge pages, which come 2 MiB
// at a time: reading 50,000 cards went from about 380 to 70 ms. The C
// library reads it only from the environment when a program starts, so the
// program starts itself once more with it, unless the environment already
// says something of its own. Programs we start later do not inherit it.
constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";

void useHugePages(char** argv) {
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strcmp(tunables, kHugePages) == 0) {
    unsetenv("GLIBC_TUNABLES");
    return;
  }
  if (tunables) return;
  setenv("GLIBC_TUNABLES", kHugePages, 1);
  execv("/proc/self/exe", argv);
  unsetenv("GLIBC_TUNABLES");  // not restarted: go on as we are
}

}  // namespace

int main(int argc, char** argv) {
  // Only the first argument is looked at.
  app::firstArg = argc > 1 ? argv[1] : "";
  if (app::firstArg == "--version") {
    std::fputs("Vantory 0.5.0\n", stdout);
    return 0;
  }
  useHugePages(argv);
  app::readAutomation();
  // Threads that serve requests share two allocator arenas, so memory freed
  // after one reply is used again by the next instead of kept per thread.
  mallopt(M_ARENA_MAX, 2);
  // On a desktop a second start hands over to the first, before the history
  // is opened.
  app::desktopBackend = desktop::choose(argc, argv);
  std::string folderErr;
  if (app::desktopBackend && !desktop::claimInstance(app::dataFolder(&folderErr))) return 0;

  bool running = false;
  std::string err = app::initData(&running);
  if (running) {
    // Another start on this data folder holds it; nothing here was touched.
    // (The desktop backend instead asks that one to open its settings
    // window; a folder held by a start without it ends here too.)
    std::fputs("Vantory is already running.\n", stderr);
    return 1;
  }
  if (!err.empty()) {
    // On the main thread the alert returns once it is dismissed.
    app::platAlert("Could not open the history folder: " + err);
    return 1;
  }
  app::quitOnSignals();
  // What reading the history freed goes back to the system. Huge pages
  // served that reading; from here on memory comes and goes in small pages
  // again, so that what a burst of requests took is given back whole.
  // (Programs we start inherit this setting.)
  malloc_trim(0);
  prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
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
