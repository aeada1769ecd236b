#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "store/store.h"
#include "store/text.h"
#include "utf8/utf8.h"

namespace store {

std::string_view kindWords(const Item& card) {
  if (card.Shot) return "screenshot image picture";
  if (card.Kind == "image") return "image picture";
  if (card.Kind == "files") return "file files";
  // Lower-casing never makes a space or a line feed, so look for them first.
  std::string_view trimmed = utf8::trim(card.Text);
  if (trimmed.find(' ') != std::string_view::npos || trimmed.find('\n') != std::string_view::npos)
    return "text";
  std::string t = utf8::lower(trimmed);
  if (t.starts_with("http://") || t.starts_with("https://") || t.starts_with("www."))
    return "text link links url web";
  if (t.find('@') != std::string::npos && t.find('.') != std::string::npos)
    return "text email e-mail address";
  return "text";
}

void Store::refreshSearch(Entry* e) { e->kinds = kindWords(e->card); }

bool Store::matches(const Entry& e, const Word& word) {
  // A word holds no line feed, so it lies within one of the lines the
  // searchable text is made of.
  const Item& c = e.card;
  if (containsLower(c.Text, word) || containsLower(c.OCR, word) || containsLower(c.App, word) ||
      contains(e.kinds, word.text))
    return true;
  for (const std::string& f : c.Files)
    if (containsLower(f, word)) return true;
  return false;
}

SearchResult Store::Search(const std::string& query, bool pinnedOnly, const std::string& board,
                           int64_t limit) {
  SearchResult result;
  result.total = SearchEach(query, pinnedOnly, board, limit,
                            [&](const Item& card) { result.items.push_back(card); });
  return result;
}

namespace {

// Below this many cards one thread looks at them all: starting others costs
// more than it saves.
constexpr size_t kShareFrom = 4096;
constexpr unsigned kThreadsMax = 4;

// Runs look(from, to) over shares of [0, n) at once, one on this thread and
// the others each on a thread of its own; returns when all are done. A
// share whose thread cannot start is run here.
void lookInShares(size_t n, const std::function<void(size_t, size_t)>& look) {
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kThreadsMax);
  if (n < kShareFrom) threads = 1;
  size_t share = (n + threads - 1) / threads;
  std::vector<std::thread> others;
  std::vector<std::exception_ptr> failures(threads);
  for (unsigned t = 1; t < threads; t++) {
    size_t from = std::min(n, t * share), to = std::min(n, from + share);
    auto run = [&look, &failures, t, from, to] {
      try {
        look(from, to);
      } catch (...) {
        failures[t] = std::current_exception();
      }
    };
    try {
      others.emplace_back(run);
    } catch (const std::system_error&) {
      run();
    }
  }
  try {
    look(0, std::min(n, share));
  } catch (...) {
    failures[0] = std::current_exception();
  }
  for (std::thread& t : others) t.join();
  for (const std::exception_ptr& f : failures)
    if (f) std::rethrow_exception(f);
}

}  // namespace

int64_t Store::SearchEach(const std::string& query, bool pinnedOnly, const std::string& board,
                          int64_t limit, const std::function<void(const Item&)>& take) {
  std::vector<Word> words;
  for (std::string& w : queryWords(query)) words.push_back(readyWord(std::move(w)));
  int64_t total = 0;
  std::lock_guard<std::mutex> lock(mu);
  auto fits = [&](const Entry& e) {
    if (pinnedOnly && !e.card.Pinned) return false;
    if (!board.empty() && e.card.Board != board) return false;
    for (const Word& w : words)
      if (!matches(e, w)) return false;
    return true;
  };
  if (words.empty()) {
    // Only the first limit are read when there is no filter either.
    bool readsCards = pinnedOnly || !board.empty();
    for (size_t i = 0; i < items.size(); i++) {
      // The cards lie apart in memory: ask early for those to come.
      if (readsCards && i + 8 < items.size()) __builtin_prefetch(&items[i + 8]->card.Text);
      if (!fits(*items[i])) continue;
      if (limit < 1 || total < limit) take(items[i]->card);
      total++;
    }
    return total;
  }
  // Reading every card's text takes most of a search: shares of the cards
  // are read at once on the processor's cores, and the matches handed on
  // in list order after.
  std::vector<char> found(items.size(), 0);
  lookInShares(items.size(), [&](size_t from, size_t to) {
    for (size_t i = from; i < to; i++) {
      if (i + 8 < to) __builtin_prefetch(&items[i + 8]->card.Text);
      if (i + 4 < to) __builtin_prefetch(items[i + 4]->card.Text.data());
      found[i] = fits(*items[i]);
    }
  });
  for (size_t i = 0; i < items.size(); i++) {
    if (!found[i]) continue;
    if (limit < 1 || total < limit) take(items[i]->card);
    total++;
  }
  return total;
}

}  // namespace store
