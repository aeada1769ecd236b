// The API in process: any body is decoded and, when it is a request, run by
// its kind against a store and the simulated native half. The first byte
// picks the kind; the rest is the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/core.h"
#include "app/entry.h"
#include "app/test_state.h"
#include "server/api.h"
#include "server/request.h"
#include "shell/sim/sim.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/vantory-fuzz-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  // The login item and the screenshot folders live in this home.
  setenv("HOME", dir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  app::State& core = app::testState();
  app::resetState(core, dir + "/data");
  if (!core.history) std::abort();
  core.pageAddress = "http://127.0.0.1:1/?k=key";
  app::serveEntryPoints(core);
  sim::startMainLoop();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kinds[] = {"do", "set", "full", "list", "state"};
  static int runs = 0;
  if (size == 0) return 0;
  server::apiRequest req;
  std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (!server::decodeRequest(body, &req)) return 0;
  std::string reply;
  server::serveAPI(app::testState(), kinds[data[0] % 5], req, &reply);
  // What the simulated half records would otherwise grow without end.
  if (++runs % 512 == 0) {
    sim::drainMainQueue();
    sim::reset();
  }
  return 0;
}
