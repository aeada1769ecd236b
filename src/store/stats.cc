/*
 * Records copy, paste and use counts under the store's lock and sums the per-day counts into
 * today, seven-day and all-time totals, with every addition saturating.
 */
#include <climits>

#include "store/store.h"
#include "store/times.h"

namespace store {

namespace {

// Sums stay at the largest count rather than wrap on absurd stored counts.
void add(int64_t* sum, int64_t n) {
  // On overflow the sum is pinned at the end that n pushed it toward: INT64_MAX plus 1 stays
  // INT64_MAX.
  if (__builtin_add_overflow(*sum, n, sum)) *sum = n > 0 ? INT64_MAX : INT64_MIN;
}

}  // namespace

void Store::Note(int which, const std::string& id) {
  if (which != 0 && which != 1) return;
  std::lock_guard<std::mutex> lock(mu);
  auto& day = days[dayKey(unixSeconds(Now()))];
  add(which == 0 ? &day.first : &day.second, 1);
  if (!id.empty()) {
    // Every card with the id is counted, not just the first. Uses orders the used set, so each
    // card is forgotten before the change and tallied after it.
    for (auto& e : items) {
      if (e->card.ID != id) continue;
      forget(e.get());
      add(&e->card.Uses, 1);
      tally(e.get());
    }
  }
  dirty = true;
}

store::Stats Store::Stats() {
  std::lock_guard<std::mutex> lock(mu);
  int64_t now = unixSeconds(Now());
  std::string today = dayKey(now), weekStart = dayKey(now, 6);
  store::Stats s;
  for (const auto& [day, counts] : days) {
    add(&s.CopiedAll, counts.first);
    add(&s.PastedAll, counts.second);
    if (day >= weekStart) {
      add(&s.Copied7, counts.first);
      add(&s.Pasted7, counts.second);
    }
    if (day == today) {
      s.CopiedToday = counts.first;
      s.PastedToday = counts.second;
    }
  }
  return s;
}

}  // namespace store
