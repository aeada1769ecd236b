#include "app/shots.h"

#include <dirent.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/capture.h"
#include "app/changes.h"
#include "app/core.h"
#include "app/paste.h"
#include "app/plat.h"
#include "re2/re2.h"
#include "utf8/utf8.h"

namespace app {
namespace {

std::string homeDir() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  struct passwd pw, *found = nullptr;
  char buf[4096];
  if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
    return found->pw_dir;
  return "";
}

// A folder of the XDG user directories: the environment variable (e.g.
// XDG_DESKTOP_DIR), else its entry in user-dirs.dirs ("$HOME/Desktop" or an
// absolute path), else the fallback inside the home folder.
std::string userDir(const std::string& home, const std::string& var, const std::string& fallback) {
  const char* env = std::getenv(var.c_str());
  if (env && *env) return env;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  const RE2 entry("^\\s*" + var + "\\s*=\\s*\"(.*)\"\\s*$");
  std::string line, value;
  while (std::getline(in, line)) {
    if (!RE2::FullMatch(line, entry, &value)) continue;
    if (value.rfind("$HOME", 0) == 0) return home + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  return home + "/" + fallback;
}

bool isFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of a folder in ascending order of their names, hidden ones
// included; none when it cannot be read.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// Appends the entries that lie depth levels below folder (1: "*",
// 2: "*/*", 3: "*/*/*"), in glob order.
void listDepth(const std::string& folder, int depth, std::vector<std::string>* out) {
  for (const std::string& name : entries(folder)) {
    std::string path = folder + "/" + name;
    if (depth == 1)
      out->push_back(path);
    else if (isFolder(path))
      listDepth(path, depth - 1, out);
  }
}

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when the file exists, is not empty and has been left unchanged for
// 0.4 seconds.
bool settled(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || st.st_size == 0) return false;
  auto modified = std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(
          std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
  return std::chrono::system_clock::now() - modified >= std::chrono::milliseconds(400);
}

// The desktop, and the desktops' own screenshot folder in place of the
// system's screenshot setting, which cannot be read here.
std::vector<std::string> desktopFolders(const std::string& home) {
  return {userDir(home, "XDG_DESKTOP_DIR", "Desktop"),
          userDir(home, "XDG_PICTURES_DIR", "Pictures") + "/Screenshots"};
}

// Reads what the watch has to tell; true when a folder changed.
bool drainChanges(int watch) {
  bool changed = false;
  char buf[4096];
  while (read(watch, buf, sizeof buf) > 0) changed = true;
  return changed;
}

// Waits until a watched folder changes, at most a minute, after which a
// folder made meanwhile is watched too. True when one changed.
bool awaitChange(int watch) {
  std::string home = homeDir();
  if (!home.empty())
    for (const std::string& folder : desktopFolders(home))
      inotify_add_watch(watch, folder.c_str(),
                        IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_TO);
  pollfd p = {watch, POLLIN, 0};
  return poll(&p, 1, 60000) > 0 && drainChanges(watch);
}

}  // namespace

std::vector<std::string> shotFiles(const State& state) {
  std::vector<std::string> files;
  std::string home = homeDir();
  if (home.empty()) return files;
  for (const std::string& folder : desktopFolders(home)) listDepth(folder, 1, &files);
  if (state.desktopBackend) return files;
  std::string shelf = home +
      "/Library/Containers/at.EternalStorms.Yoink/Data/Documents/YoinkPromisedFiles.noIndex";
  for (int depth = 1; depth <= 3; depth++) listDepth(shelf, depth, &files);
  return files;
}

void shotPass(State& state, std::unordered_set<std::string>* seen, bool toClip) {
  for (const std::string& path : shotFiles(state)) {
    if (seen->count(path)) continue;
    if (!RE2::PartialMatch(baseName(path), shotPattern())) continue;
    if (!settled(path)) continue;  // looked at again on the next pass
    seen->insert(path);
    Picture picture = platPNGFromFile(path);
    if (picture.png.empty()) continue;  // not a picture: never tried again

    store::Item card;
    card.Kind = "image";
    card.Shot = true;
    card.App = "Screenshot";
    card.W = picture.width;
    card.H = picture.height;
    card.Files = {path};
    card.Sig = store::Sig("image", picture.png);
    std::optional<store::Item> got;
    {
      changePass pass;
      if (!pass.granted) return;  // quitting
      got = state.history->Add({{"png", picture.png}}, card);
      added(state, got);
    }
    if (got && toClip) writeItem(state, false, *got);
  }
}

void screenshotLoop(State& state) {
  std::unordered_set<std::string> seen;
  bool reported = false;
  runPass("screenshot", &reported, [&] {
    for (std::string& path : shotFiles(state)) seen.insert(std::move(path));
  });
  // On the desktop the folders are watched: they are listed after a change,
  // every half second until they were left alone for two seconds (a file
  // settles in 0.4), and not at all while nothing changes in them.
  int watch = state.desktopBackend ? inotify_init1(IN_CLOEXEC | IN_NONBLOCK) : -1;
  auto changed = std::chrono::steady_clock::now();
  for (;;) {
    if (watch >= 0 && std::chrono::steady_clock::now() - changed >= std::chrono::seconds(2)) {
      if (!awaitChange(watch)) continue;
      changed = std::chrono::steady_clock::now();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      if (watch >= 0 && drainChanges(watch)) changed = std::chrono::steady_clock::now();
    }
    runPass("screenshot", &reported, [&] {
      bool on, toClip, paused;
      {
        std::lock_guard<std::mutex> lock(state.appLock);
        on = state.settings.Screenshots;
        toClip = state.settings.ShotToClip;
        paused = state.settings.Paused;
      }
      if (on && !paused) shotPass(state, &seen, toClip);
    });
  }
}

std::string readWords(const std::string& path) {
  return std::string(utf8::trim(platOCR(path)));
}

void readPicture(State& state, const std::string& id) {
  std::string path = blobPath(state, id, "png");
  for (int attempt = 0; attempt < 2; attempt++) {
    std::string words = readWords(path);
    if (words.empty()) return;
    if (words[0] == '\x01') {
      if (attempt == 0) std::this_thread::sleep_for(std::chrono::seconds(3));
      continue;
    }
    changePass pass;
    if (pass.granted) state.history->SetOCR(id, words);
    return;
  }
}

void startReading(State& state, const std::string& id) {
  // A failure never ends the caller, which may be the screenshot loop.
  startTask([&state, id] { readPicture(state, id); });
}

}  // namespace app
