#include "app/core.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

std::mutex appLock;
Settings settings;
bool collecting = false;
std::vector<std::string> pasteStack;
std::atomic<int32_t> ignoreNext{0};

std::string firstArg;
bool automation = false;
std::string testKey;
std::string dataDir;
std::string pageAddress;
bool desktopBackend = false;
std::unique_ptr<store::Store> history;

namespace {

// The whole content of a regular file; false when it cannot be read. Other
// kinds of file (a folder, a pipe) are not read.
bool readFile(const std::string& path, std::string* out) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  out->clear();
  char buf[65536];
  while (ok) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    out->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

// Writes the file in place, whole, owner-only.
void writeFile(const std::string& path, const std::string& data) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  fchmod(fd, 0600);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Makes the folder and any missing parents, owner-only. Returns an error
// text, empty on success.
std::string makeFolders(const std::string& path) {
  for (size_t pos = 1; pos <= path.size(); pos++) {
    if (pos < path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    if (mkdir(part.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return "mkdir " + part + ": " + std::strerror(errno);
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "stat " + path + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "mkdir " + path + ": " + std::strerror(ENOTDIR);
  return "";
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

void readAutomation() {
  std::string key = env("VYR_TEST_KEY");
  automation = key.size() >= 32;
  testKey = automation ? key : "";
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

std::string initData() {
  std::string err;
  std::string root = dataRoot(&err);
  if (!err.empty()) return err;
  // The folder of the product's earlier name moves into place once.
  std::string plain = root + "/Vantory", old = root + "/Quellan";
  if (!exists(plain) && exists(old)) rename(old.c_str(), plain.c_str());
  dataDir = dataFolder(&err);

  err = makeFolders(dataDir);
  if (!err.empty()) return err;

  settings = Settings();
  std::string text;
  if (readFile(dataDir + "/settings.json", &text)) decodeSettings(text, &settings);

  history = store::Store::Open(dataDir, &err);
  if (!history) return err.empty() ? "the history could not be opened" : err;
  return "";
}

void saveSettings() {
  std::string text;
  try {
    text = encodeSettings(settings);
  } catch (const std::exception&) {
    return;  // the next change writes the file again
  }
  writeFile(dataDir + "/settings.json", text);
}

std::string blobPath(const std::string& id, const std::string& form) {
  return dataDir + "/blobs/" + id + "." + form;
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

}  // namespace app
