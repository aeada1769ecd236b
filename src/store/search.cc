#include "store/store.h"
#include "store/text.h"

namespace store {

std::string_view kindWords(const Item& card) {
  if (card.Shot) return "screenshot image picture";
  if (card.Kind == "image") return "image picture";
  if (card.Kind == "files") return "file files";
  // Lower-casing never makes a space or a line feed, so look for them first.
  std::string_view trimmed = trimSpace(card.Text);
  if (trimmed.find(' ') != std::string_view::npos || trimmed.find('\n') != std::string_view::npos)
    return "text";
  std::string t = lower(trimmed);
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

int64_t Store::SearchEach(const std::string& query, bool pinnedOnly, const std::string& board,
                          int64_t limit, const std::function<void(const Item&)>& take) {
  std::vector<Word> words;
  for (std::string& w : queryWords(query)) words.push_back(readyWord(std::move(w)));
  int64_t total = 0;
  std::lock_guard<std::mutex> lock(mu);
  // With no words and no filter every card matches and only the first
  // limit are read.
  bool readsCards = !words.empty() || pinnedOnly || !board.empty();
  for (size_t i = 0; i < items.size(); i++) {
    // The cards lie apart in memory: ask early for those to come.
    if (readsCards && i + 8 < items.size()) __builtin_prefetch(&items[i + 8]->card.Text);
    if (!words.empty() && i + 4 < items.size()) __builtin_prefetch(items[i + 4]->card.Text.data());
    const Entry* e = items[i].get();
    const Item& card = e->card;
    if (pinnedOnly && !card.Pinned) continue;
    if (!board.empty() && card.Board != board) continue;
    bool all = true;
    for (const Word& w : words) {
      if (!matches(*e, w)) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    if (limit < 1 || total < limit) take(card);
    total++;
  }
  return total;
}

}  // namespace store
