#include "shell/wayland/sway.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "shell/wayland/binds.h"

namespace wayland {
namespace {

const int kAnswerMs = 2000;  // sway answers at once; a hung one is given up

std::map<int, Accelerator> bound;  // our bindings by number

bool sendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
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
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready = {fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    ssize_t n = read(fd, bytes->data() + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool swayRun(const std::string& socket, const std::string& commands, std::string* error) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (socket.empty() || socket.size() >= sizeof address.sun_path) {
    *error = "sway's socket is unknown";
    return false;
  }
  std::memcpy(address.sun_path, socket.c_str(), socket.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    *error = std::string("sway could not be reached: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  std::string header, reply;
  uint32_t length = 0, type = 0;
  bool answered = sendAll(fd, swayMessage(kSwayRunCommand, commands)) &&
                  receive(fd, kSwayHeaderSize, deadline, &header) &&
                  swayHeader(header, &length, &type) && type == kSwayRunCommand &&
                  receive(fd, length, deadline, &reply);
  close(fd);
  if (!answered) {
    *error = "sway did not answer";
    return false;
  }
  return swayCommandsSucceeded(reply, error);
}

bool swayBindHotkey(const std::string& socket, int id, const Accelerator& accelerator,
                    const std::vector<std::string>& command, std::string* error) {
  std::string bind = swayBind(accelerator, command);
  if (bind.empty()) {
    *error = "the program's path holds a character that sway cannot be given safely";
    return false;
  }
  swayUnbindHotkey(socket, id);
  if (!swayRun(socket, bind, error)) return false;
  bound[id] = accelerator;
  return true;
}

void swayUnbindHotkey(const std::string& socket, int id) {
  auto found = bound.find(id);
  if (found == bound.end()) return;
  std::string error;
  swayRun(socket, swayUnbind(found->second), &error);
  bound.erase(found);
}

void swayUnbindAll(const std::string& socket) {
  while (!bound.empty()) swayUnbindHotkey(socket, bound.begin()->first);
}

}  // namespace wayland
