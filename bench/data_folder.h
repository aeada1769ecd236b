// A fresh data folder, default settings (adjusted by the caller), a new
// store in app::history and the simulated native half's main thread, for one
// benchmark of the core; all removed at its end.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "app/core.h"
#include "shell/sim/sim.h"

class DataFolder {
 public:
  explicit DataFolder(const std::function<void(app::Settings&)>& adjust) {
    char tmpl[] = "/tmp/vantory-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    app::dataDir = dir;
    {
      std::lock_guard<std::mutex> lock(app::appLock);
      app::settings = app::Settings();
      adjust(app::settings);
    }
    std::string err;
    app::history = store::Store::Open(dir, &err);
    sim::reset();
    sim::startMainLoop();
  }
  ~DataFolder() {
    sim::drainMainQueue();
    sim::reset();
    app::history.reset();
    std::filesystem::remove_all(dir);
  }

 private:
  std::string dir;
};
