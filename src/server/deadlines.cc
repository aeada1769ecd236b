#include "server/deadlines.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace server {

using steady = std::chrono::steady_clock;

struct watchedConnection {
  int fd;
  bool running = false;  // no deadline while the request is carried out
  bool waiting = true;   // for its request (not carried out, not answered)
  bool cut = false;
  steady::time_point deadline;
  steady::time_point waitingSince;
};

namespace {

constexpr auto kFirstRequest = std::chrono::seconds(10);
constexpr auto kNextRequest = std::chrono::seconds(30);
constexpr auto kReply = std::chrono::seconds(60);
// Making a thread to see whether one can be made costs up to milliseconds
// on a busy machine: it is done only once this many connections are open,
// which a page alone never has.
constexpr size_t kProbeFrom = 16;
constexpr auto kThreadWait = std::chrono::seconds(5);
constexpr auto kThreadRetry = std::chrono::milliseconds(10);

std::mutex mu;
std::unordered_set<watchedConnection*>* watched = new std::unordered_set<watchedConnection*>;
size_t openCount = 0;  // watched and not cut
// The watcher sleeps until the next deadline; never destroyed, since the
// watcher waits on it until the process ends.
std::condition_variable& deadlineSet = *new std::condition_variable;
unsigned crowdedAt = ~0u;  // written once by startWatching

// The owner closes the socket after forgetConnection; shutting it down
// wakes the connection's thread, which then ends the connection. mu held.
void cut(watchedConnection* w) {
  w->cut = true;
  openCount--;
  shutdown(w->fd, SHUT_RDWR);
}

void setDeadline(watchedConnection* w, steady::duration allowed, bool waiting) {
  if (!w) return;
  std::lock_guard<std::mutex> lock(mu);
  w->running = false;
  w->deadline = steady::now() + allowed;
  if (waiting && !w->waiting) w->waitingSince = steady::now();
  w->waiting = waiting;
  deadlineSet.notify_one();
}

// Cuts the connection that has waited longest for its request. mu held.
void makeRoom() {
  watchedConnection* oldest = nullptr;
  for (watchedConnection* w : *watched)
    if (w->waiting && !w->cut && (!oldest || w->waitingSince < oldest->waitingSince)) oldest = w;
  if (oldest) cut(oldest);
}

// Cuts the connections past their deadline; returns the next deadline of
// the others, steady::time_point::max() for none. mu held.
steady::time_point cutLate() {
  steady::time_point now = steady::now(), next = steady::time_point::max();
  for (watchedConnection* w : *watched) {
    if (w->running || w->cut) continue;
    if (now >= w->deadline)
      cut(w);
    else
      next = std::min(next, w->deadline);
  }
  return next;
}

// Whether a thread can be made now: one is made and ended.
bool threadCanStart() {
  try {
    std::thread([] {}).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace

void awaitThread() {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (openCount < kProbeFrom) return;
  }
  steady::time_point end = steady::now() + kThreadWait;
  while (!threadCanStart() && steady::now() < end) {
    {
      // One at a time: a connection cut and not yet ended frees its thread.
      std::lock_guard<std::mutex> lock(mu);
      bool ending = false;
      for (watchedConnection* w : *watched) ending = ending || w->cut;
      if (!ending) makeRoom();
    }
    std::this_thread::sleep_for(kThreadRetry);
  }
}

watchedConnection* watchConnection(int fd) {
  auto* w = new watchedConnection;
  w->fd = fd;
  w->waitingSince = steady::now();
  w->deadline = w->waitingSince + kFirstRequest;
  std::lock_guard<std::mutex> lock(mu);
  if (openCount >= crowdedAt) makeRoom();
  watched->insert(w);
  openCount++;
  deadlineSet.notify_one();
  return w;
}

void requestRunning(watchedConnection* w) {
  if (!w) return;
  std::lock_guard<std::mutex> lock(mu);
  w->running = true;
  w->waiting = false;
}

void replyQueued(watchedConnection* w) { setDeadline(w, kReply, false); }

void requestDone(watchedConnection* w) { setDeadline(w, kNextRequest, true); }

void forgetConnection(watchedConnection* w) {
  if (!w) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!w->cut) openCount--;
    watched->erase(w);
  }
  delete w;
}

void startWatching(unsigned crowded) {
  crowdedAt = crowded;
  // Nothing wakes it but a deadline that is due, or one that was set.
  std::thread([] {
    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
      steady::time_point next = cutLate();
      if (next == steady::time_point::max())
        deadlineSet.wait(lock);
      else
        deadlineSet.wait_until(lock, next);
    }
  }).detach();
}

}  // namespace server
