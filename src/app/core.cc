#include "app/core.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/heap.h"
#include "app/instance.h"
#include "app/keeping.h"
#include "app/words.h"
#include "store/disk.h"

namespace app {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

void readAutomation(State& state) {
  std::string key = env("VYR_TEST_KEY");
  state.automation = key.size() >= 32;
  state.testKey = state.automation ? key : "";
}

std::string dataRoot(std::string* err) {
  std::string xdg = env("XDG_DATA_HOME");
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = env("HOME");
  if (home.empty()) {
    *err = "$HOME is not defined";
    return "";
  }
  return home + "/.local/share";
}

std::string dataFolder(std::string* err) {
  std::string override = env("VYR_DATA_DIR");
  if (!override.empty() && env("VYR_TEST_KEY").size() >= 32) return override;
  std::string root = dataRoot(err);
  return err->empty() ? root + "/Vantory" : "";
}

std::string initData(State& state, bool* running) {
  std::string err;
  std::string root = dataRoot(&err);
  if (!err.empty()) return err;
  // The folder of the product's earlier name moves into place once.
  std::string plain = root + "/Vantory", old = root + "/Quellan";
  if (!exists(plain) && exists(old)) rename(old.c_str(), plain.c_str());
  state.dataDir = dataFolder(&err);
  const std::string& dataDir = state.dataDir;

  err = store::makeDirs(dataDir);
  if (!err.empty()) return err;
  if (!claimDataDir(dataDir)) {
    if (running) *running = true;
    return running ? "" : "another Vantory runs on this folder";
  }

  state.settings = settingsFor(desktopName(state));
  int folder = open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return dataDir + ": " + std::strerror(errno);
  std::string text;
  int file = store::openIn(folder, dataDir, "settings.json", O_NONBLOCK, &err);
  bool link = file < 0 && errno == ELOOP;
  if (file >= 0) {
    if (store::readAll(file, &text)) decodeSettings(text, &state.settings);
    close(file);
  }
  if (link) {
    close(folder);
    return err;
  }
  err.clear();

  struct stat st;
  if (fstatat(folder, "history.json", &st, AT_SYMLINK_NOFOLLOW) == 0) growHeapFor(st.st_size);
  state.history = store::Store::Open(dataDir, &err);
  if (!state.history) {
    close(folder);
    return err.empty() ? "the history could not be opened" : err;
  }
  // Only now that the history is read does anything in the folder change.
  // A folder moved into place keeps the modes it had.
  store::makeOwnerOnly(folder);
  store::removeLeftover(folder, "settings.json");
  close(folder);
  int orphans = state.history->RemoveOrphans();
  if (orphans > 0)
    std::fprintf(stderr, "Removed %d blob file%s that no card uses.\n", orphans,
                 orphans == 1 ? "" : "s");
  return "";
}

std::string saveSettings(State& state) {
  std::string text, err;
  try {
    text = encodeSettings(state.settings);
  } catch (const std::exception& e) {
    err = std::string("the settings could not be written out: ") + e.what();
  }
  if (err.empty()) err = store::replaceFile(state.dataDir, "settings.json", text);
  noteSave(state, Saved::Settings, err);
  return err;
}

std::string blobPath(const State& state, const std::string& id, const std::string& form) {
  return state.dataDir + "/blobs/" + id + "." + form;
}

void startTask(std::function<void()> action) {
  try {
    std::thread([action = std::move(action)] {
      try {
        action();
      } catch (const std::exception&) {
      }
    }).detach();
  } catch (const std::exception&) {
  }
}

void runPass(const char* loop, bool* reported, const std::function<void()>& pass) {
  try {
    pass();
    return;
  } catch (const std::exception& e) {
    if (!*reported) std::fprintf(stderr, "The %s loop failed (%s) and goes on.\n", loop, e.what());
  } catch (...) {
    if (!*reported) std::fprintf(stderr, "The %s loop failed and goes on.\n", loop);
  }
  *reported = true;
}

}  // namespace app
