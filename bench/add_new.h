// The timed loop of adding a new card: each of the fresh cards in turn is
// added, then taken out again untimed so that the history keeps its size.
#pragma once
#include <benchmark/benchmark.h>

#include <vector>

#include "store/store.h"

inline void addNewCards(benchmark::State& state, store::Store& s,
                        const std::vector<store::Item>& fresh) {
  size_t i = 0;
  for (auto _ : state) {
    auto added = s.Add({}, fresh[i++ % fresh.size()]);
    state.PauseTiming();
    if (!added) {
      state.SkipWithError("add failed");
      break;
    }
    s.Delete(added->ID);
    state.ResumeTiming();
  }
}
