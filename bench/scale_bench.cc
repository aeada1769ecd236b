// The store on the reference workload (workload.h) at 5,000, 50,000 and
// 100,000 cards: opening, a two-word search beside a raw scan of the same
// bytes (the counter x_raw is search time / raw scan time), a save after
// one change with its fsync, and adding a new card.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "store/disk.h"
#include "store/store.h"
#include "store/text.h"

#include "add_new.h"
#include "workload.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Folder {
  std::string dir;
  std::vector<store::Item> cards;
  std::unique_ptr<store::Store> opened;
};

// The data folders made, removed when the program ends.
struct Made {
  std::vector<std::string> dirs;
  ~Made() {
    for (const std::string& dir : dirs) std::filesystem::remove_all(dir);
  }
} made;

Folder& folder(int64_t n) {
  static std::map<int64_t, Folder> folders;
  Folder& f = folders[n];
  if (!f.dir.empty()) return f;
  char tmpl[] = "/tmp/vantory-scale-XXXXXX";
  f.dir = mkdtemp(tmpl);
  made.dirs.push_back(f.dir);
  f.cards = workload::cards(n);
  store::writeFile(f.dir + "/history.json", workload::historyJSON(f.cards), false);
  std::string err;
  f.opened = store::Store::Open(f.dir, &err);
  if (!f.opened) abort();
  return f;
}

void BM_Open(benchmark::State& state) {
  Folder& f = folder(state.range(0));
  for (auto _ : state) {
    std::string err;
    auto s = store::Store::Open(f.dir, &err);
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Open)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The raw scan: the lower-cased words looked for in the cards' own bytes
// with the plain substring search, in the same order, without the store.
int64_t rawScan(const std::vector<store::Item>& cards, const std::vector<std::string>& words) {
  int64_t total = 0;
  for (const store::Item& c : cards) {
    bool all = true;
    for (const std::string& w : words) {
      if (!store::contains(c.Text, w)) {
        all = false;
        break;
      }
    }
    total += all;
  }
  return total;
}

void BM_SearchTwoWords(benchmark::State& state) {
  Folder& f = folder(state.range(0));
  std::string query = "Velvet HARBOR";
  std::vector<std::string> words = store::queryWords(query);
  double searchTime = 0, rawTime = 0;
  int64_t total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    store::SearchResult r = f.opened->Search(query, false, "", 300);
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(r);
    total = r.total;
    state.SetIterationTime(secs);
    searchTime += secs;
    t0 = Clock::now();
    benchmark::DoNotOptimize(rawScan(f.cards, words));
    rawTime += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["matches"] = static_cast<double>(total);
  state.counters["x_raw"] = searchTime / rawTime;
}
BENCHMARK(BM_SearchTwoWords)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// One change, then a save: both files written, history.json flushed.
void BM_SaveAfterOneChange(benchmark::State& state) {
  Folder& f = folder(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    f.opened->Note(0, "");
    state.ResumeTiming();
    if (!f.opened->Save().empty()) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveAfterOneChange)
    ->Arg(5000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A new text card.
void BM_AddNew(benchmark::State& state) {
  Folder& f = folder(state.range(0));
  std::vector<store::Item> fresh;
  for (int i = 0; i < 1000; i++) {
    store::Item c;
    c.Kind = "text";
    c.Text = "A new copy, number " + std::to_string(i) + ", of a few words.";
    c.App = "Notes";
    c.Bundle = "com.apple.Notes";
    c.Sig = store::Sig(c.Kind, c.Text);
    fresh.push_back(c);
  }
  addNewCards(state, *f.opened, fresh);
}
BENCHMARK(BM_AddNew)->Arg(5000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
