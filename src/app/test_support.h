// A test fixture for the core: the tests' State made fresh (a new data
// folder, default settings, a new store), the entry points acting on it, and
// the simulated native half reset with its main thread running.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core.h"
#include "app/entry.h"
#include "app/test_state.h"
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
    std::string err = resetState(state, dir + "/data");
    ASSERT_TRUE(state.history) << err;
    serveEntryPoints(state);
    sim::reset();
    sim::startMainLoop();
  }
  void TearDown() override {
    sim::drainMainQueue();
    std::filesystem::remove_all(dir);
  }

  // Adds a text card as a copy would; false when the store refused it.
  bool addText(const std::string& text) {
    store::Item card;
    card.Kind = "text";
    card.Text = text;
    card.Sig = store::Sig("text", text);
    return state.history->Add({}, card).has_value();
  }

  std::string dir;
  State& state = testState();
};

}  // namespace app
