#include "app/changes.h"

#include <condition_variable>
#include <mutex>

#include "app/state.h"

namespace app {
namespace {

std::mutex mu;
std::condition_variable allBack;
bool quitting = false;  // guarded by mu
int held = 0;           // guarded by mu

}  // namespace

bool beginChange() {
  std::lock_guard<std::mutex> lock(mu);
  if (quitting) return false;
  held++;
  return true;
}

void endChange() {
  std::lock_guard<std::mutex> lock(mu);
  if (--held == 0) allBack.notify_all();
}

void saveForQuit(State& state) {
  {
    std::unique_lock<std::mutex> lock(mu);
    quitting = true;
    allBack.wait(lock, [] { return held == 0; });
  }
  state.history->Save();
}

}  // namespace app
