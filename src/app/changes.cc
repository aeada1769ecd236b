#include "app/changes.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/keeping.h"
#include "app/state.h"

namespace app {
namespace {

std::mutex mu;
std::condition_variable allBack;
bool quitting = false;  // guarded by mu
int held = 0;           // guarded by mu
uint64_t made = 0;      // passes given back; guarded by mu
std::condition_variable madeMore;

}  // namespace

bool beginChange() {
  std::lock_guard<std::mutex> lock(mu);
  if (quitting) return false;
  held++;
  return true;
}

void endChange() {
  std::lock_guard<std::mutex> lock(mu);
  made++;
  madeMore.notify_all();
  if (--held == 0) allBack.notify_all();
}

uint64_t changesMade() {
  std::lock_guard<std::mutex> lock(mu);
  return made;
}

bool awaitChanges(uint64_t* seen, std::chrono::steady_clock::duration limit) {
  std::unique_lock<std::mutex> lock(mu);
  bool more = madeMore.wait_for(lock, limit, [seen] { return made > *seen; });
  *seen = made;
  return more;
}

std::string saveForQuit(State& state) {
  {
    std::unique_lock<std::mutex> lock(mu);
    quitting = true;
    allBack.wait(lock, [] { return held == 0; });
  }
  // A disk that is full for a moment may have room again soon.
  constexpr std::chrono::milliseconds kTrying(5000), kPause(250);
  auto end = std::chrono::steady_clock::now() + kTrying;
  std::string err = state.history->Save();
  while (!err.empty() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(kPause);
    err = state.history->Save();
  }
  std::lock_guard<std::mutex> lock(state.appLock);
  noteSave(state, Saved::History, err);
  return err;
}

}  // namespace app
