// Removing blob files that no card names.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/store.h"

namespace store {

namespace {

// The names in an open folder, "." and ".." left out.
std::vector<std::string> namesIn(int dirFd) {
  std::vector<std::string> names;
  // A description of its own, so that the listing starts at the top.
  int fd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return names;
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    close(fd);
    return names;
  }
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(folder);  // closes fd
  return names;
}

// Whether a damaged history is kept in the folder.
bool keepsDamaged(int dirFd) {
  for (const std::string& name : namesIn(dirFd))
    if (name.rfind("history.damaged-", 0) == 0) return true;
  return false;
}

}  // namespace

int Store::RemoveOrphans() {
  // Held throughout, so that no card's blob is written meanwhile.
  std::lock_guard<std::mutex> lock(mu);
  // The pictures of a damaged history stay for a hand repair.
  if (!damaged.empty() || keepsDamaged(dirFd)) return 0;
  std::vector<std::string> names = namesIn(blobsFd);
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
    struct stat st;
    if (fstatat(blobsFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlinkat(blobsFd, name.c_str(), 0) == 0) removed++;
  }
  return removed;
}

}  // namespace store
