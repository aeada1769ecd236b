#include "store/store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "store/codec.h"
#include "store/disk.h"
#include "store/text.h"
#include "store/times.h"

namespace store {

namespace {

// The text Apps counts a card under, or empty when the card names no bundle;
// written into key, whose room is used again from card to card.
void appKey(const Item& card, std::string* key) {
  key->clear();
  if (card.Bundle.empty()) return;
  *key += card.Bundle;
  *key += '\t';
  *key += card.App;
}

// The name of a card's blob file for a form, or empty when the two would
// not name a file inside the blobs folder.
std::string blobName(const std::string& id, const std::string& form) {
  std::string name = id + "." + form;
  if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos) return "";
  return name;
}

std::string failure(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + strerror(err);
}

}  // namespace

Store::Store(std::string dir, int dirFd) : dir(std::move(dir)), dirFd(dirFd) {}

Store::~Store() {
  if (blobsFd >= 0) close(blobsFd);
  if (dirFd >= 0) close(dirFd);
}

std::unique_ptr<Store::Entry> Store::entry(Item card) {
  auto e = std::make_unique<Entry>();
  e->card = std::move(card);
  refreshSearch(e.get());
  return e;
}

void Store::tally(Entry* e) {
  if (e->card.Pinned) pinnedCount++;
  appKey(e->card, &key);
  if (!key.empty()) {
    auto it = appCounts.find(key);
    if (it == appCounts.end())
      appCounts.emplace(key, 1);
    else
      it->second++;
  }
  if (e->card.Uses > 0) used.insert(e);
  if (sigsIndexed) bySig.emplace(e->card.Sig, e);
}

void Store::forget(Entry* e) {
  if (e->card.Pinned) pinnedCount--;
  appKey(e->card, &key);
  if (!key.empty()) {
    auto it = appCounts.find(key);
    if (--it->second == 0) appCounts.erase(it);
  }
  if (e->card.Uses > 0) used.erase(e);
  if (!sigsIndexed) return;
  auto [from, to] = bySig.equal_range(e->card.Sig);
  for (auto it = from; it != to; ++it) {
    if (it->second == e) {
      bySig.erase(it);
      break;
    }
  }
}

Store::Entry* Store::findCopy(const std::string& kind, const std::string& sig) {
  if (!sigsIndexed) {
    // Made at the first need, not at start.
    bySig.reserve(items.size());
    for (const auto& e : items) bySig.emplace(e->card.Sig, e.get());
    sigsIndexed = true;
  }
  // Of several, the one nearest the front: the largest stamp.
  Entry* first = nullptr;
  auto [from, to] = bySig.equal_range(sig);
  for (auto it = from; it != to; ++it) {
    Entry* e = it->second;
    if (e->card.Kind == kind && (first == nullptr || e->stamp > first->stamp)) first = e;
  }
  return first;
}

std::unique_ptr<Store> Store::Open(const std::string& dir, std::string* err) {
  std::string e;
  auto failed = [err](std::string text) {
    if (err != nullptr) *err = std::move(text);
    return nullptr;
  };
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 && errno == ENOENT) {
    // A folder that is not there holds no history yet.
    e = makeDirs(dir);
    if (!e.empty()) return failed(e);
    dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (dirFd < 0) return failed(failure("open", dir, errno));
  std::unique_ptr<Store> s(new Store(dir, dirFd));

  // Everything is looked at before anything in the folder changes.
  s->blobsFd = openIn(dirFd, dir, "blobs", O_DIRECTORY, &e);
  if (!e.empty()) return failed(e);
  std::string counts;
  int stats = openIn(dirFd, dir, "stats.json", O_NONBLOCK, &e);
  if (stats < 0 && errno == ELOOP) return failed(e);
  bool countsRead = stats >= 0 && readAll(stats, &counts);
  if (stats >= 0) close(stats);
  int history = openIn(dirFd, dir, "history.json", O_NONBLOCK, &e);
  if (!e.empty()) return failed(e);
  if (history >= 0) {
    e = s->readHistory(history);
    close(history);
    if (!e.empty()) return failed(e);
  }
  if (countsRead) s->days = decodeDays(counts);

  if (s->blobsFd < 0) {
    if (mkdirat(dirFd, "blobs", 0700) != 0 && errno != EEXIST)
      return failed(failure("mkdir", dir + "/blobs", errno));
    s->blobsFd = openIn(dirFd, dir, "blobs", O_DIRECTORY, &e);
    if (s->blobsFd < 0) return failed(e.empty() ? dir + "/blobs could not be made" : e);
  }
  makeOwnerOnly(s->blobsFd);
  // Left by a save that the end of the program cut short.
  removeLeftover(dirFd, "history.json");
  removeLeftover(dirFd, "stats.json");
  return s;
}

std::string Store::readHistory(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return dir + "/history.json is not a file";
  MappedFile file(fd);
  if (file.err != 0) return failure("read", dir + "/history.json", file.err);
  // Each slice of cards goes straight into its entries: a list of every
  // card as read, beside the entries, was tens of megabytes more of fresh
  // memory at start.
  std::vector<std::unique_ptr<Entry>> read;
  bool whole = decodeHistoryEach(file.data, file.slack,
                                 [&read](std::vector<Item>* batch, bool fromStart) {
                                   if (fromStart) read.clear();
                                   for (Item& card : *batch) read.push_back(entry(std::move(card)));
                                 });
  lastStamp = read.size();
  for (std::unique_ptr<Entry>& card : read) {
    items.push_back(std::move(card));
    items.back()->stamp = lastStamp - (items.size() - 1);
    tally(items.back().get());
  }
  if (whole) return "";
  // The cards read are written to a new history.json at the next save.
  dirty = true;
  return keepAside();
}

std::string Store::keepAside() {
  std::string stamp = idTime(unixSeconds(Now()));
  stamp.insert(8, "-");
  std::string name;
  struct stat st;
  for (int n = 1;; n++) {
    name = "history.damaged-" + stamp + (n > 1 ? "-" + std::to_string(n) : "") + ".json";
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) break;
    if (n == 1000) return "no free name to keep the damaged " + dir + "/history.json under";
  }
  if (renameat(dirFd, "history.json", dirFd, name.c_str()) != 0)
    return "could not keep the damaged " + dir + "/history.json aside: " + strerror(errno);
  fsync(dirFd);
  damaged = name;
  return "";
}

std::string Store::Save() {
  // Held to the end, so that an older encoding is never written over a newer.
  std::lock_guard<std::mutex> saving(saveMu);
  std::optional<Replacement> history;
  std::string stats;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!dirty) return "";
    history.emplace(dir, "history.json");
    // Written as it is encoded, a megabyte at a time: a whole encoding held
    // in memory came to the size of the file, all of it fresh each save.
    std::string piece = "[";
    piece.reserve(kSavePiece + 4096);
    for (size_t i = 0; i < items.size(); i++) {
      if (i > 0) piece += ',';
      appendCard(&piece, items[i]->card);
      if (piece.size() >= kSavePiece) {
        history->Write(piece);
        piece.clear();
      }
    }
    piece += ']';
    history->Write(piece);
    stats = encodeDays(days);
    dirty = false;
  }
  std::string err = history->Commit();
  std::string statsErr = replaceFile(dir, "stats.json", stats);
  if (err.empty()) err = statsErr;
  if (!err.empty()) {
    // The next housekeeping pass tries again.
    std::lock_guard<std::mutex> lock(mu);
    dirty = true;
    return err;
  }
  return "";
}

void Store::removeBlobs(const Item& card) {
  auto remove = [&](const std::string& form) {
    std::string name = blobName(card.ID, form);
    if (!name.empty()) unlinkat(blobsFd, name.c_str(), 0);
  };
  remove("png");
  for (const std::string& form : card.Rich) remove(form);
}

std::optional<Item> Store::Add(const Blobs& blobs, Item card) {
  std::lock_guard<std::mutex> lock(mu);
  int64_t now = unixSeconds(Now());
  if (Entry* e = findCopy(card.Kind, card.Sig)) {
    // A repeat: the earlier card moves to the front with the new time and,
    // when known, the new application. The list is in falling stamps.
    auto at = std::lower_bound(items.begin(), items.end(), e->stamp,
                               [](const std::unique_ptr<Entry>& x, uint64_t stamp) {
                                 return x->stamp > stamp;
                               });
    forget(e);
    e->card.TS = now;
    e->stamp = ++lastStamp;
    if (!card.App.empty() && (e->card.App != card.App || e->card.Bundle != card.Bundle)) {
      e->card.App = card.App;
      e->card.Bundle = card.Bundle;
      refreshSearch(e);
    }
    tally(e);
    std::unique_ptr<Entry> moved = std::move(*at);
    items.erase(at);
    items.push_front(std::move(moved));
    dirty = true;
    return e->card;
  }
  card.ID = idTime(now) + "-" + card.Sig.substr(0, 8);
  card.TS = now;
  std::vector<std::string> written;
  for (const auto& [form, bytes] : blobs) {
    std::string name = blobName(card.ID, form);
    if (name.empty() || !writeFileIn(blobsFd, name, bytes, false).empty()) {
      for (const std::string& n : written) unlinkat(blobsFd, n.c_str(), 0);
      return std::nullopt;
    }
    written.push_back(name);
  }
  items.push_front(entry(std::move(card)));
  items.front()->stamp = ++lastStamp;
  tally(items.front().get());
  dirty = true;
  return items.front()->card;
}

int Store::OpenBlob(const std::string& id, const std::string& form) {
  std::string name = blobName(id, form);
  if (name.empty()) return -1;
  int fd = openat(blobsFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    return -1;
  }
  return fd;
}

int64_t Store::find(const std::string& id) const {
  for (size_t i = 0; i < items.size(); i++)
    if (items[i]->card.ID == id) return static_cast<int64_t>(i);
  return -1;
}

bool Store::Get(const std::string& id, Item* card) {
  std::lock_guard<std::mutex> lock(mu);
  int64_t i = find(id);
  *card = i < 0 ? Item() : items[static_cast<size_t>(i)]->card;
  return i >= 0;
}

bool Store::change(const std::string& id, const std::function<void(Item&)>& edit) {
  std::lock_guard<std::mutex> lock(mu);
  int64_t i = find(id);
  if (i < 0) return false;
  Entry& e = *items[static_cast<size_t>(i)];
  forget(&e);
  edit(e.card);
  tally(&e);
  refreshSearch(&e);
  dirty = true;
  return true;
}

bool Store::TogglePin(const std::string& id) {
  return change(id, [](Item& c) {
    c.Pinned = !c.Pinned;
    if (!c.Pinned) c.Board.clear();
  });
}

bool Store::SetBoard(const std::string& id, const std::string& board) {
  return change(id, [&](Item& c) {
    c.Pinned = true;
    c.Board = board;
  });
}

bool Store::SetOCR(const std::string& id, const std::string& text) {
  return change(id, [&](Item& c) { c.OCR = text; });
}

void Store::DropBoard(const std::string& board) {
  std::lock_guard<std::mutex> lock(mu);
  for (auto& e : items) {
    if (e->card.Board.empty() || e->card.Board != board) continue;
    e->card.Board.clear();
    dirty = true;
  }
}

bool Store::Delete(const std::string& id) {
  std::lock_guard<std::mutex> lock(mu);
  int64_t i = find(id);
  if (i < 0) return false;
  removeBlobs(items[static_cast<size_t>(i)]->card);
  forget(items[static_cast<size_t>(i)].get());
  items.erase(items.begin() + i);
  dirty = true;
  return true;
}

int Store::keepLocked(const std::function<bool(const Item&, int)>& rule) {
  std::deque<std::unique_ptr<Entry>> kept;
  int removed = 0;
  for (size_t i = 0; i < items.size(); i++) {
    if (rule(items[i]->card, static_cast<int>(i))) {
      kept.push_back(std::move(items[i]));
    } else {
      removeBlobs(items[i]->card);
      forget(items[i].get());
      removed++;
    }
  }
  items = std::move(kept);
  if (removed > 0) dirty = true;
  return removed;
}

int Store::keep(const std::function<bool(const Item&, int)>& rule) {
  std::lock_guard<std::mutex> lock(mu);
  return keepLocked(rule);
}

void Store::Clear(bool all) {
  std::lock_guard<std::mutex> lock(mu);
  keepLocked([all](const Item& c, int) { return c.Pinned && !all; });
}

void Store::Prune(int64_t keepDays, int64_t maxItems) {
  std::lock_guard<std::mutex> lock(mu);
  int64_t cutoff = 0;
  if (keepDays > 0) {
    int64_t span;
    // A limit too large for the clock keeps every card.
    if (__builtin_mul_overflow(keepDays, int64_t{86400}, &span) ||
        __builtin_sub_overflow(unixSeconds(Now()), span, &cutoff))
      cutoff = INT64_MIN;
  }
  int64_t counted = 0;
  keepLocked([&](const Item& c, int) {
    if (c.Pinned) return true;
    counted++;
    if (c.TS < cutoff) return false;
    return maxItems <= 0 || counted <= maxItems;
  });
}

std::pair<int64_t, int64_t> Store::Count() {
  std::lock_guard<std::mutex> lock(mu);
  return {static_cast<int64_t>(items.size()), pinnedCount};
}

std::vector<Item> Store::Top(int n) {
  std::lock_guard<std::mutex> lock(mu);
  // The used cards are kept by falling uses and, at equal uses, in list
  // order: what a stable sort of them by uses gives.
  std::vector<Item> top;
  for (auto it = used.begin(); it != used.end() && static_cast<int>(top.size()) < n; ++it)
    top.push_back((*it)->card);
  return top;
}

std::vector<std::string> Store::Apps() {
  std::lock_guard<std::mutex> lock(mu);
  std::vector<std::pair<std::string, int64_t>> apps(appCounts.begin(), appCounts.end());
  // The map gives byte order; a stable sort by count keeps it at equal counts.
  std::stable_sort(apps.begin(), apps.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> out;
  out.reserve(apps.size());
  for (auto& a : apps) out.push_back(std::move(a.first));
  return out;
}

}  // namespace store
