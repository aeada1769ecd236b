// Start-up: answers --version and --help, makes the data folder ready, starts the local
// server and hands the main thread to the native half's event loop.
#include <malloc.h>
#include <signal.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/core.h"
#include "app/entry.h"
#include "app/heap.h"
#include "app/login.h"
#include "app/menu.h"
#include "app/plat.h"
#include "app/signals.h"
#include "bridge.h"
#include "server/server.h"
#include "app/words.h"
#include "shell/ai/cbai.h"
#include "shell/command_line.h"
#include "shell/desktop.h"
#include "shell/icons.h"
#include "shell/instance.h"
#include "version.h"

int main(int argc, char** argv) {
  // The application's state, for as long as the process lives; the entry
  // points act on it.
  static app::State state;
  app::serveEntryPoints(state);
  state.firstArg = argc > 1 ? argv[1] : "";
  shell::Request request = shell::requestOf(std::vector<std::string>(argv + 1, argv + argc));
  if (request.ask == shell::Ask::kVersion) {
    std::fputs("Vantory " VANTORY_VERSION "\n", stdout);
    return 0;
  }
  if (request.ask == shell::Ask::kHelp) {
    std::fputs(shell::kUsage, stdout);
    return 0;
  }
  if (request.ask == shell::Ask::kWrong) {
    std::fprintf(stderr, "vantory: %s\nTry 'vantory --help'.\n", request.wrong.c_str());
    return 2;
  }
  app::readAutomation(state);
  // A file-size limit makes a write fail, as a full disk does, instead of
  // ending the program with what it had not saved.
  signal(SIGXFSZ, SIG_IGN);
  // Threads that serve requests share two allocator arenas, so memory freed
  // after one reply is used again by the next instead of kept per thread.
  mallopt(M_ARENA_MAX, 2);
  // On a desktop a second start hands over to the first before it loads
  // the desktop module or opens the history: a hotkey that runs
  // `vantory --toggle` waits for no more than that.
  std::string folderErr, programErr;
  desktop::StartUp startUp = {argc, argv, app::programPath(&programErr),
                              app::dataFolder(&folderErr)};
  if (desktop::mayRun(startUp) && !shell::claimInstance(startUp.dataFolder, request)) return 0;
  state.desktopBackend = desktop::choose(startUp);
  state.waylandBackend = desktop::name() == "wayland";
  state.appIcon = shell::applicationIconPNG;
  state.abilities = [] {
    desktop::Abilities a = desktop::abilities();
    std::map<std::string, std::string> out;
    const std::pair<const char*, const std::string*> all[] = {
        {"watching", &a.watching}, {"hotkey", &a.hotkey}, {"paste", &a.paste}, {"command", &a.command}};
    for (const auto& [name, key] : all)
      if (!key->empty()) out[name] = *key;
    return out;
  };
  if (state.desktopBackend) state.gnomeShortcut = desktop::changeGnomeShortcut;

  bool running = false;
  std::string err = app::initData(state, &running);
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
  app::quitOnSignals(state);
  app::settleHeap();
  // The native half's model asks the settings where its server is.
  cbai::useChoice([] {
    std::lock_guard<std::mutex> lock(state.appLock);
    return cbai::ServerChoice{state.settings.AIServer, state.settings.AIModel};
  });
  cbai::setNotReady(app::words(state).aiNotReady);
  std::string address = server::startServer(state, &err);
  if (!err.empty()) {
    app::platAlert("Could not start: " + err);
    return 1;
  }
  state.pageAddress = address;
  if (state.desktopBackend) desktop::makePanelAhead(app::panelAddress(state, ""));
  cbRun();
  return 0;
}
