// Removing blob files that no card names.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/disk.h"
#include "store/store.h"

namespace store {

int Store::RemoveOrphans() {
  // Held throughout, so that no card's blob is written meanwhile.
  std::lock_guard<std::mutex> lock(mu);
  if (items.empty()) {
    std::string path = dir + "/history.json", data;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !readFile(path, &data)) return 0;
  }
  std::string blobs = dir + "/blobs";
  DIR* folder = opendir(blobs.c_str());
  if (folder == nullptr) return 0;
  std::vector<std::string> names;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(folder);
  if (names.empty()) return 0;
  // A blob is named by its card's id, a full stop and its form: "png" or
  // one of the card's rich forms.
  std::unordered_multimap<std::string_view, const Item*> byID;
  byID.reserve(items.size());
  for (const auto& e : items) byID.emplace(e->card.ID, &e->card);
  auto named = [&](std::string_view name) {
    for (size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
      std::string_view form = name.substr(dot + 1);
      auto [from, to] = byID.equal_range(name.substr(0, dot));
      for (auto card = from; card != to; ++card) {
        if (form == "png") return true;
        for (const std::string& rich : card->second->Rich)
          if (form == rich) return true;
      }
    }
    return false;
  };
  int removed = 0;
  for (const std::string& name : names) {
    if (named(name)) continue;
    std::string path = blobs + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlink(path.c_str()) == 0) removed++;
  }
  return removed;
}

}  // namespace store
