#include "server/deadlines.h"

#include <sys/socket.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <unordered_set>

namespace server {

using steady = std::chrono::steady_clock;

struct watchedConnection {
  int fd;
  bool running = false;  // no deadline while the request is carried out
  bool cut = false;
  steady::time_point deadline;
};

namespace {

constexpr auto kFirstRequest = std::chrono::seconds(10);
constexpr auto kNextRequest = std::chrono::seconds(30);
constexpr auto kReply = std::chrono::seconds(60);
constexpr auto kCheckEvery = std::chrono::milliseconds(250);

std::mutex mu;
std::unordered_set<watchedConnection*>* watched = new std::unordered_set<watchedConnection*>;

void setDeadline(watchedConnection* w, steady::duration allowed) {
  if (!w) return;
  std::lock_guard<std::mutex> lock(mu);
  w->running = false;
  w->deadline = steady::now() + allowed;
}

// Cuts the connections past their deadline. The socket stays open (its
// owner closes it after forgetConnection); shutting it down wakes the
// connection's thread, which then ends the connection.
void cutLate() {
  std::lock_guard<std::mutex> lock(mu);
  steady::time_point now = steady::now();
  for (watchedConnection* w : *watched) {
    if (w->running || w->cut || now < w->deadline) continue;
    w->cut = true;
    shutdown(w->fd, SHUT_RDWR);
  }
}

}  // namespace

watchedConnection* watchConnection(int fd) {
  auto* w = new watchedConnection;
  w->fd = fd;
  w->deadline = steady::now() + kFirstRequest;
  std::lock_guard<std::mutex> lock(mu);
  watched->insert(w);
  return w;
}

void requestRunning(watchedConnection* w) {
  if (!w) return;
  std::lock_guard<std::mutex> lock(mu);
  w->running = true;
}

void replyQueued(watchedConnection* w) { setDeadline(w, kReply); }

void requestDone(watchedConnection* w) { setDeadline(w, kNextRequest); }

void forgetConnection(watchedConnection* w) {
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    watched->erase(w);
  }
  delete w;
}

void startWatching() {
  std::thread([] {
    for (;;) {
      std::this_thread::sleep_for(kCheckEvery);
      cutLate();
    }
  }).detach();
}

}  // namespace server
