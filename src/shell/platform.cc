// The backend in use, and waiting for the main thread.
#include "shell/platform.h"

#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

Backend current;  // empty until use(); then never changed

// The simulated backend is made only when no other was chosen.
const Backend& inUse() {
  if (current.main) return current;
  static const Backend sim = simulated();
  return sim;
}

}  // namespace

void use(const Backend& backend) { current = backend; }

MainThread& mainThread() { return *inUse().main; }
Clipboard& clipboard() { return *inUse().clipboard; }
Windows& windows() { return *inUse().windows; }
Tray& tray() { return *inUse().tray; }
Keys& keys() { return *inUse().keys; }
Workspace& workspace() { return *inUse().workspace; }

void sync(const std::function<void()>& work) {
  if (mainThread().isMainThread()) {
    work();
    return;
  }
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  mainThread().post([&] {
    work();
    std::lock_guard<std::mutex> lock(m);
    finished = true;
    cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(m);
  cv.wait(lock, [&] { return finished; });
}

}  // namespace platform
