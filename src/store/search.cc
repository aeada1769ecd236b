#include "store/store.h"
#include "store/text.h"

namespace store {

std::string kindWords(const Item& card) {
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

SearchResult Store::Search(const std::string& query, bool pinnedOnly, const std::string& board,
                           int64_t limit) {
  std::vector<std::string> words = queryWords(query);
  SearchResult result;
  std::lock_guard<std::mutex> lock(mu);
  // With no words and no filter every card matches and only the first
  // limit are read.
  bool readsCards = !words.empty() || pinnedOnly || !board.empty();
  for (size_t i = 0; i < items.size(); i++) {
    // The cards lie apart in memory: ask early for those to come.
    if (readsCards && i + 8 < items.size()) __builtin_prefetch(&items[i + 8]->lower);
    if (!words.empty() && i + 4 < items.size()) __builtin_prefetch(items[i + 4]->lower.data());
    const Entry* e = items[i].get();
    const Item& card = e->card;
    if (pinnedOnly && !card.Pinned) continue;
    if (!board.empty() && card.Board != board) continue;
    bool all = true;
    for (const std::string& w : words) {
      if (!contains(e->lower, w)) {
        all = false;
        break;
      }
    }
    if (!all) continue;
    result.total++;
    if (limit >= 1 && static_cast<int64_t>(result.items.size()) >= limit) continue;
    result.items.push_back(card);
  }
  return result;
}

}  // namespace store
