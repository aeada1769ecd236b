// A test fixture for the core: a fresh data folder, default settings, a new
// store, the shared state cleared, and the simulated native half reset with
// its main thread running.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core.h"
#include "shell/sim/sim.h"

namespace app {

// The whole content of a file, empty when it cannot be read.
inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantory-test-XXXXXX";
    dir = mkdtemp(tmpl);
    dataDir = dir + "/data";
    std::filesystem::create_directories(dataDir);
    {
      std::lock_guard<std::mutex> lock(appLock);
      settings = Settings();
      collecting = false;
      pasteStack.clear();
    }
    ignoreNext.store(0);
    std::string err;
    history = store::Store::Open(dataDir, &err);
    ASSERT_TRUE(history) << err;
    sim::reset();
    sim::startMainLoop();
  }
  void TearDown() override {
    sim::drainMainQueue();
    std::filesystem::remove_all(dir);
  }

  // Adds a text card as a copy would; false when the store refused it.
  static bool addText(const std::string& text) {
    store::Item card;
    card.Kind = "text";
    card.Text = text;
    card.Sig = store::Sig("text", text);
    return history->Add({}, card).has_value();
  }

  std::string dir;
};

}  // namespace app
