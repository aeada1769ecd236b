/*
 * Turns text selections into history cards when KeepSelections is on, and folds a drag's growing
 * stretches into one card. keepSelection reads the flag under appLock, drops a repeat of the last
 * text inside the window, and builds the card with cardOf. If the previous selection made its own
 * card and the new text grows from it, that card and its paste-stack entry are removed before the
 * new card is added. LastSelection changes only when Add returns an item, and added is called
 * either way.
 */
#include "app/selections.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

#include "app/capture.h"
#include "app/state.h"
#include "bridge.h"

namespace app {

namespace {

// Steady-clock milliseconds cannot jump with wall-clock changes, so differences between them
// measure the time since the last selection.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// When s is shorter than part, compare trims the length to s and the texts differ, so the result
// is false.
bool startsWith(const std::string& s, const std::string& part) {
  return s.compare(0, part.size(), part) == 0;
}

bool endsWith(const std::string& s, const std::string& part) {
  return s.size() >= part.size() && s.compare(s.size() - part.size(), part.size(), part) == 0;
}

}  // namespace

bool growsFrom(const std::string& earlier, const std::string& later, int64_t elapsedMs) {
  // Example: "hel" then "hello" grows at 3000 ms but not at 3001 ms.
  if (elapsedMs < 0 || elapsedMs > kGrowWindowMs) return false;
  // An empty earlier text would prefix every text, and an equal length is the same selection
  // again.
  if (earlier.empty() || later.size() <= earlier.size()) return false;
  return startsWith(later, earlier) || endsWith(later, earlier);
}

void keepSelection(State& state, Clip clip) {
  bool keep;
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    keep = state.settings.KeepSelections;
  }
  if (!keep || clip.kind != CB_CLIP_TEXT) return;
  LastSelection& last = state.lastSelection;
  int64_t now = steadyMs();
  // The same selection read again (its drag ended where it paused).
  if (clip.text == last.text && now - last.at <= kGrowWindowMs) return;
  // The text is copied because clip is moved into cardOf.
  std::string text = clip.text;
  store::Item card;
  store::Blobs blobs;
  if (!cardOf(std::move(clip), &card, &blobs)) return;
  // Only a card this selection created is replaced; a card that Add only brought forward stays.
  if (last.made && growsFrom(last.text, text, now - last.at)) {
    // A card the user pinned or put on a board since is theirs to keep.
    store::Item earlier;
    // Get fails when the card was deleted in the meantime, and nothing is removed then.
    if (state.history->Get(last.id, &earlier) && !earlier.Pinned && earlier.Board.empty()) {
      state.history->Delete(last.id);
      std::lock_guard<std::mutex> lock(state.appLock);
      std::vector<std::string>& stack = state.pasteStack;
      stack.erase(std::remove(stack.begin(), stack.end(), last.id), stack.end());
    }
  }
  int64_t before = state.history->Count().first;
  std::optional<store::Item> kept = state.history->Add(blobs, std::move(card));
  // made is true only when the first count rose across Add.
  if (kept) last = {kept->ID, text, now, state.history->Count().first > before};
  added(state, kept);
}

}  // namespace app
