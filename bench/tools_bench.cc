// Every text tool on a 2 MiB text of prose, links, e-mail addresses and
// numbers, one line per sentence.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/tools.h"

namespace {

// Built once, on first call, and reused by every benchmark; BM_Tool fetches it before its timed
// loop, so building it is never timed. The pieces are appended in turn until the text reaches at
// least 2u << 20 = 2,097,152 bytes, so it can run slightly over.
const std::string& sample() {
  static const std::string text = [] {
    const char* pieces[] = {
        "The quick brown fox jumps over the lazy dog, don't you think? ",
        "See https://example.com/path?q=1&r=two (or www.example.org/docs). ",
        "Write to mila.tovek@example.com or Sales@Shop.co.uk today. ",
        "It cost $1,250.50 on 2024-03-15, and -3 were returned; order 88231. ",
        "Ünïcödé façade naïve café jean-luc O’Neill\u00a0 \t spaced  out.\n",
        "a%20b+c%2Fd\n",
    };
    std::string t;
    size_t i = 0;
    while (t.size() < (2u << 20)) t += pieces[i++ % 6];
    return t;
  }();
  return text;
}

// Times one whole tools::Apply over the shared text on each iteration; the result goes to
// DoNotOptimize so the call cannot be dropped.
void BM_Tool(benchmark::State& state, const std::string& code) {
  const std::string& text = sample();
  for (auto _ : state) {
    tools::Result r = tools::Apply(code, text);
    benchmark::DoNotOptimize(r);
  }
  // Reports throughput as iterations times the text's byte length.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

}  // namespace

// Registers one benchmark per entry of tools::Tools(), named after its code, before Initialize
// reads the command line and RunSpecifiedBenchmarks applies any filter to those names.
int main(int argc, char** argv) {
  for (const tools::Tool& t : tools::Tools()) {
    benchmark::RegisterBenchmark(("BM_Tool/" + t.Code).c_str(), BM_Tool, t.Code)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
