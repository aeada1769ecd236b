// The history store: the cards in memory and on disk, their operations,
// search and the day counts of copies and pastes.
//
// Every operation takes the store's lock for its whole run; Save holds it
// while it encodes and writes, not while the disk is flushed. Results are
// copies the caller may keep.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace store {

struct Word;

// One history card. Field order is the key order of history.json.
struct Item {
  std::string ID;
  std::string Kind;  // "text", "image" or "files"
  std::string Text;
  std::vector<std::string> Files;
  int64_t W = 0;
  int64_t H = 0;
  std::vector<std::string> Rich;  // among "rtf" and "html", in that order
  std::string OCR;
  bool Shot = false;
  std::string App;
  std::string Bundle;
  int64_t TS = 0;
  bool Pinned = false;
  std::string Board;
  int64_t Uses = 0;
  std::string Sig;
};

// Blob form ("png", "rtf" or "html") to the bytes of that file.
using Blobs = std::map<std::string, std::string>;

// Copies and pastes today, in the last seven days and in all.
struct Stats {
  int64_t CopiedToday = 0;
  int64_t PastedToday = 0;
  int64_t Copied7 = 0;
  int64_t Pasted7 = 0;
  int64_t CopiedAll = 0;
  int64_t PastedAll = 0;
};

// Matching cards (at most the limit) and how many matched in all.
struct SearchResult {
  std::vector<Item> items;
  int64_t total = 0;
};

using Clock = std::function<std::chrono::system_clock::time_point()>;

// The signature of a kind and a content: the first 12 bytes of
// SHA-256(kind ":" content) as 24 lowercase hexadecimal characters.
std::string Sig(std::string_view kind, std::string_view content);

// The kind words that search looks at beside a card's own text.
std::string_view kindWords(const Item& card);

class Store {
 public:
  // Opens the store on the data folder: reads history.json and stats.json
  // leniently, makes blobs/ (0700) and removes the temporary files a save
  // left. Files are taken inside the folder and no link there is followed.
  // Null and an error, with nothing in the folder changed, when the folder
  // or history.json exists but cannot be read, when a link stands for
  // history.json, stats.json or blobs/, or when blobs/ cannot be made.
  // A history.json that is not read whole is never written over: it is
  // renamed to history.damaged-<local date and time>.json (see Damaged),
  // the cards read around the damage are kept and saved at the next Save.
  static std::unique_ptr<Store> Open(const std::string& dir, std::string* err);
  ~Store();

  // The name of the file in the data folder that a damaged history.json
  // was kept as by Open; empty when the history was read whole.
  const std::string& Damaged() const { return damaged; }

  // Writes history.json and stats.json when something changed. Returns an
  // error text, empty on success. Each is written to a temporary file,
  // flushed to the disk and renamed over the old file, so it is always one
  // whole save; after a failure the changed mark is set again and the next
  // save tries anew. Saves from two threads write in turn.
  std::string Save();

  // Removes the files in blobs/ that belong to no card (left by a crash
  // between writing a blob and the next save); returns how many. Nothing is
  // removed while a damaged history is kept in the folder (history.damaged-
  // ...): a hand repair of it needs its cards' pictures.
  int RemoveOrphans();

  // A card's blob file for a form, opened for reading without following a
  // link; -1 when it is missing or not a regular file.
  int OpenBlob(const std::string& id, const std::string& form);

  // Adds a copy; a repeat moves the earlier card to the front. Nullopt when
  // a blob file could not be written (those written are removed again).
  std::optional<Item> Add(const Blobs& blobs, Item card);
  bool Get(const std::string& id, Item* card);
  bool TogglePin(const std::string& id);
  bool SetBoard(const std::string& id, const std::string& board);
  bool SetOCR(const std::string& id, const std::string& text);
  void DropBoard(const std::string& board);
  bool Delete(const std::string& id);
  void Clear(bool all);
  void Prune(int64_t keepDays, int64_t maxItems);
  // Cards removed by a rule given each card and its position; returns how
  // many. The rule runs under the lock and must not call the store.
  int keep(const std::function<bool(const Item&, int)>& rule);
  // The number of cards and of pinned cards.
  std::pair<int64_t, int64_t> Count();
  // Copies of the most pasted cards, at most n (none for n of 0 or less).
  std::vector<Item> Top(int n);
  std::vector<std::string> Apps();
  SearchResult Search(const std::string& query, bool pinnedOnly, const std::string& board,
                      int64_t limit);
  // Search without copies: each of the first limit matches is handed to
  // take under the lock; returns the number of all matches. take must not
  // call the store.
  int64_t SearchEach(const std::string& query, bool pinnedOnly, const std::string& board,
                     int64_t limit, const std::function<void(const Item&)>& take);
  // Counts a copy (which 0) or a paste (which 1) for today, and a use of
  // the card id when it is not empty. Any other which counts nothing.
  void Note(int which, const std::string& id);
  store::Stats Stats();

  // The clock every operation asks; replaceable by tests.
  Clock Now = [] { return std::chrono::system_clock::now(); };

 private:
  // A card with its kind words, refreshed (refreshSearch) whenever a field
  // they depend on changes. Held by pointer so that moving a card to the
  // front moves pointers, not cards.
  struct Entry {
    Item card;
    std::string_view kinds;
    // Larger nearer the front: a card added or moved to the front takes the
    // next stamp, so the list order is the order of falling stamps.
    uint64_t stamp = 0;
  };
  // The order Top gives: more uses first, then list order.
  struct ByUses {
    bool operator()(const Entry* a, const Entry* b) const {
      if (a->card.Uses != b->card.Uses) return a->card.Uses > b->card.Uses;
      return a->stamp > b->stamp;
    }
  };

  Store(std::string dir, int dirFd);
  // Reads the cards of history.json, open as fd; a damaged one is kept
  // aside. An error text, empty on success.
  std::string readHistory(int fd);
  // Renames the damaged history.json to a free name and notes it in
  // damaged; an error text, empty on success.
  std::string keepAside();
  bool change(const std::string& id, const std::function<void(Item&)>& edit);
  void removeBlobs(const Item& card);
  // keep with mu held by the caller.
  int keepLocked(const std::function<bool(const Item&, int)>& rule);
  // The position of the first card with the id, or -1. Caller holds mu.
  int64_t find(const std::string& id) const;
  static std::unique_ptr<Entry> entry(Item card);
  static void refreshSearch(Entry* e);
  // True when the word occurs in the card's searchable text.
  static bool matches(const Entry& e, const Word& word);
  // The first card of the kind and signature, or null. Caller holds mu.
  Entry* findCopy(const std::string& kind, const std::string& sig);
  // Add a card's share to the running summaries behind Count, Top and Apps
  // and to the signature index, or take it away. Caller holds mu. Every
  // change to a card's Pinned, App, Bundle, Uses, Sig or stamp happens
  // between forget and tally, and every card leaving the list is forgotten.
  void tally(Entry* e);
  void forget(Entry* e);

  std::mutex mu;
  std::string dir;
  int dirFd = -1;    // the data folder, open for the store's life
  int blobsFd = -1;  // its blobs folder
  std::string damaged;
  // Front first; a deque, so that a card is put at the front in one step.
  std::deque<std::unique_ptr<Entry>> items;
  bool dirty = false;
  std::map<std::string, std::pair<int64_t, int64_t>> days;
  uint64_t lastStamp = 0;
  int64_t pinnedCount = 0;
  std::map<std::string, int64_t> appCounts;  // "bundle\tname" to its number of cards
  std::set<Entry*, ByUses> used;             // the cards with Uses above 0
  // Every card by its Sig, once sigsIndexed: made by the first findCopy.
  std::unordered_multimap<std::string_view, Entry*> bySig;
  bool sigsIndexed = false;
  std::string key;  // room for an app key, used by tally and forget
  std::mutex saveMu;  // held for a whole save, so saves write in turn
  static constexpr size_t kSavePiece = size_t(1) << 20;  // written at a time by Save
};

}  // namespace store
