// Removing blob files that no card names.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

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
  std::set<std::string> named;
  for (const auto& e : items) {
    named.insert(e->card.ID + ".png");
    for (const std::string& form : e->card.Rich) named.insert(e->card.ID + "." + form);
  }
  std::string blobs = dir + "/blobs";
  DIR* folder = opendir(blobs.c_str());
  if (folder == nullptr) return 0;
  int removed = 0;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || named.count(name)) continue;
    std::string path = blobs + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlink(path.c_str()) == 0) removed++;
  }
  closedir(folder);
  return removed;
}

}  // namespace store
