/*
 * Talks to sway over its Unix IPC socket. swayAsk sends one framed message and reads the fixed
 * header and then the body, all within one deadline. swayRun and swayUserConfig build on it; the
 * latter also follows the configuration's include patterns. swayBindHotkey records each binding it
 * makes in the shared map `bound` under the caller's id, which is what swayUnbindHotkey and
 * swayUnbindAll later use to remove it.
 */
#include "shell/wayland/sway.h"

#include <glob.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "shell/wayland/binds.h"

namespace wayland {
namespace {

// One deadline covers the header and the body together, not each read.
const int kAnswerMs = 2000;  // sway answers at once; a hung one is given up
// That is 16 MiB; a header announcing more is rejected before any buffer is sized for it.
const uint32_t kReplyMax = 16 << 20;  // a configuration or the outputs, far below this
// Counts distinct files over every include pattern together, not per pattern.
const size_t kIncludedMax = 64;       // files read for includes, all told
const off_t kIncludedSizeMax = 1 << 20;

// Holds only bindings sway accepted; an id absent here has nothing to unbind.
std::map<int, Accelerator> bound;  // our bindings by number

bool sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE.
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // Zero bytes sent counts as failure, so the loop cannot spin.
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads exactly `size` bytes before the deadline.
bool receive(int fd, size_t size, std::chrono::steady_clock::time_point deadline,
             std::string* bytes) {
  bytes->resize(size);
  size_t got = 0;
  while (got < size) {
    // The time left is worked out again each round, so the polls together never outlast the
    // deadline.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    ssize_t n = read(fd, bytes->data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // End of file before `size` bytes have come means a short reply, so it fails.
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

std::string configFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored. With HOME unset too, the folder becomes
  // "/.config/sway".
  if (config && *config == '/') return std::string(config) + "/sway";
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.config/sway";
}

// A regular file of at most kIncludedSizeMax bytes, whole.
bool readSmallFile(const std::string& path, std::string* text) {
  struct stat about;
  // stat follows links. Directories, FIFOs and files over 1 MiB are refused before anything is
  // opened.
  if (stat(path.c_str(), &about) != 0 || !S_ISREG(about.st_mode) ||
      about.st_size > kIncludedSizeMax)
    return false;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  *text = all.str();
  return static_cast<bool>(in);
}

}  // namespace

bool swayAsk(const std::string& socket, uint32_t type, const std::string& payload,
             std::string* reply, std::string* error) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // sun_path must also hold the terminating NUL, which the zeroed address provides after the
  // memcpy.
  if (socket.empty() || socket.size() >= sizeof address.sun_path) {
    *error = "sway's socket is unknown";
    return false;
  }
  std::memcpy(address.sun_path, socket.c_str(), socket.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The descriptor is closed on a failed connect; the message carries errno's text.
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = std::string("sway could not be reached: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  std::string header;
  uint32_t length = 0, answered = 0;
  // The steps run in order and stop at the first failure: send, read the header, check that sway
  // echoes the request's type, bound the length, read the body.
  bool ok = sendAll(fd, swayMessage(type, payload)) &&
            receive(fd, kSwayHeaderSize, deadline, &header) &&
            swayHeader(header, &length, &answered) && answered == type &&
            length <= kReplyMax && receive(fd, length, deadline, reply);
  close(fd);
  if (!ok) *error = "sway did not answer";
  return ok;
}

bool swayRun(const std::string& socket, const std::string& commands, std::string* error) {
  std::string reply;
  return swayAsk(socket, kSwayRunCommand, commands, &reply, error) &&
         swayCommandsSucceeded(reply, error);
}

SwayConfig swayUserConfig(const std::string& socket) {
  SwayConfig config;
  std::string reply, error;
  // Any failure yields an empty config, so no includes are followed.
  if (!swayAsk(socket, kSwayGetConfig, "", &reply, &error)) return config;
  nlohmann::json answer = nlohmann::json::parse(reply, nullptr, false);
  if (!answer.is_object() || !answer.contains("config") || !answer["config"].is_string())
    return config;
  readSwayConfig(answer["config"].get<std::string>(), &config);
  // sway gives the main file only: the files it includes are read here, as
  // sway read them, relative to its folder (which sway does not say; the
  // user's is the usual one).
  std::string folder = configFolder();
  std::set<std::string> read;
  // The bound re-reads includes.size() each round. If reading an included file adds patterns, they
  // are followed too, up to kIncludedMax files.
  for (size_t i = 0; i < config.includes.size() && read.size() < kIncludedMax; i++) {
    std::string pattern = config.includes[i];
    // Patterns beginning with "~" are left for GLOB_TILDE to expand, and absolute ones as they
    // are.
    if (!pattern.empty() && pattern[0] != '/' && pattern[0] != '~') pattern = folder + "/" + pattern;
    glob_t found = {};
    if (glob(pattern.c_str(), GLOB_TILDE, nullptr, &found) == 0) {
      for (size_t k = 0; k < found.gl_pathc && read.size() < kIncludedMax; k++) {
        std::string path = found.gl_pathv[k];
        // A file matched by several patterns is read only once.
        if (!read.insert(path).second) continue;
        std::string text;
        if (readSmallFile(path, &text)) readSwayConfig(text, &config);
      }
    }
    // Freed whether or not glob matched, since `found` starts zeroed.
    globfree(&found);
  }
  return config;
}

SwayBound swayBindHotkey(const std::string& socket, int id, const Accelerator& accelerator,
                         const std::vector<std::string>& command, std::string* error) {
  std::string bind = swayBind(accelerator, command);
  if (bind.empty()) {
    *error = "the program's path holds a character that sway cannot be given safely";
    return SwayBound::kFailed;
  }
  // sway's configuration holds only the user's bindings, never ours.
  if (swayConfigBinds(swayUserConfig(socket), accelerator)) {
    *error = "the sway configuration binds it";
    return SwayBound::kTakenByConfig;
  }
  // Binding an id again first removes its earlier binding, so an id holds one chord at a time.
  swayUnbindHotkey(socket, id);
  if (!swayRun(socket, bind, error)) return SwayBound::kFailed;
  // Recorded only after sway accepted the command.
  bound[id] = accelerator;
  return SwayBound::kBound;
}

void swayUnbindHotkey(const std::string& socket, int id) {
  auto found = bound.find(id);
  if (found == bound.end()) return;
  std::string error;
  // The error is dropped, and the entry is erased even if sway refused the unbind.
  swayRun(socket, swayUnbind(found->second), &error);
  bound.erase(found);
}

// Each round removes the first entry through swayUnbindHotkey, which erases it, so the loop ends
// once the map is empty.
void swayUnbindAll(const std::string& socket) {
  while (!bound.empty()) swayUnbindHotkey(socket, bound.begin()->first);
}

}  // namespace wayland
