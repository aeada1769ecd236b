// One AI action as the API runs it, from card to answer, against a model
// server on a loopback port that answers at once: what our side adds to the
// model's own time (the listing of models before the run, the request, the
// answer's decoding, the thread that waits for it). The readiness check is
// cached, as between two snapshots.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "app/ai.h"
#include "app/core.h"
#include "data_folder.h"
#include "shell/ai/cbai.h"
#include "shell/ai/fake_server.h"

namespace {

void BM_AIActionOverhead(benchmark::State& state) {
  cbai::FakeServer server;
  DataFolder folder([&](app::Settings& s) { s.AIServer = server.address(); });
  app::State& core = folder.core;
  cbai::useChoice([&core] {
    std::lock_guard<std::mutex> lock(core.appLock);
    return cbai::ServerChoice{core.settings.AIServer, core.settings.AIModel};
  });
  store::Item card;
  card.Kind = "text";
  card.Text = std::string(2000, 'w');
  card.Sig = store::Sig("text", card.Text);
  std::string id = core.history->Add({}, card)->ID;
  for (auto _ : state) {
    app::TextResult result = app::aiRun(core, id, "summary", "");
    if (!result.err.empty()) state.SkipWithError(result.err.c_str());
    benchmark::DoNotOptimize(result);
  }
  cbai::useChoice(nullptr);
}
BENCHMARK(BM_AIActionOverhead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
