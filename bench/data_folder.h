// A fresh data folder, default settings (adjusted by the caller), a new
// store in the core's state and the simulated native half's main thread, for
// one benchmark of the core; all removed at its end.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "app/core.h"
#include "app/entry.h"
#include "app/test_state.h"
#include "shell/sim/sim.h"

class DataFolder {
 public:
  explicit DataFolder(const std::function<void(app::Settings&)>& adjust) {
    char tmpl[] = "/tmp/vantory-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    app::resetState(core, dir);
    {
      std::lock_guard<std::mutex> lock(core.appLock);
      adjust(core.settings);
    }
    app::serveEntryPoints(core);
    sim::reset();
    sim::startMainLoop();
  }
  ~DataFolder() {
    sim::drainMainQueue();
    sim::reset();
    core.history.reset();
    std::filesystem::remove_all(dir);
  }

  app::State& core = app::testState();

 private:
  std::string dir;
};
