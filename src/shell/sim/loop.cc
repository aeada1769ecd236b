// The simulated main thread: a queue served in order, timers, and the end of
// the process.
#include "shell/sim/loop.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "shell/platform.h"
#include "shell/sim/sim.h"
#include "shell/sim/state.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Timer {
  std::chrono::duration<double> interval;
  std::function<void()> fire;
  Clock::time_point due;
};

// Never destroyed: a detached loop thread may still wait on them at exit.
std::mutex& mu = *new std::mutex;
std::condition_variable& changed = *new std::condition_variable;
std::deque<std::function<void()>> queue;
uint64_t queued = 0, done = 0;
std::vector<Timer> timers;
// The thread that entered the program: the main thread until another is
// chosen (static initialisation runs on it).
std::thread::id mainThread = std::this_thread::get_id();
bool loopThread = false;  // sim::startMainLoop made a thread of its own
bool quitAsked = false;

// Serves the queue; with timers, fires them when due.
[[noreturn]] void serve(bool withTimers) {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock<std::mutex> lock(mu);
      for (;;) {
        if (!queue.empty()) {
          work = std::move(queue.front());
          queue.pop_front();
          break;
        }
        Timer* next = nullptr;
        if (withTimers)
          for (Timer& t : timers)
            if (!next || t.due < next->due) next = &t;
        if (!next) {
          changed.wait(lock);
        } else if (Clock::now() >= next->due) {
          next->due = Clock::now() + std::chrono::duration_cast<Clock::duration>(next->interval);
          work = next->fire;
          queued++;  // counted like queued work
          break;
        } else {
          changed.wait_until(lock, next->due);
        }
      }
    }
    work();
    std::lock_guard<std::mutex> lock(mu);
    done++;
    changed.notify_all();
  }
}

// The main thread: the queue, cbRun's loop and the end of the process.
class Loop : public platform::MainThread {
 public:
  bool isMainThread() override {
    std::lock_guard<std::mutex> lock(mu);
    return std::this_thread::get_id() == mainThread;
  }

  void post(std::function<void()> work) override {
    std::lock_guard<std::mutex> lock(mu);
    queue.push_back(std::move(work));
    queued++;
    changed.notify_all();
  }

  void run() override { serve(true); }

  void quit() override {
    {
      std::lock_guard<std::mutex> lock(mu);
      quitAsked = true;
      if (loopThread) return;
    }
    std::fflush(nullptr);
    std::_Exit(0);
  }
};

}  // namespace

namespace sim {

bool testMode() {
  std::lock_guard<std::mutex> lock(mu);
  return loopThread;
}

void repeatEvery(double seconds, std::function<void()> fire) {
  std::lock_guard<std::mutex> lock(mu);
  std::chrono::duration<double> interval(seconds);
  timers.push_back({interval, std::move(fire),
                    Clock::now() + std::chrono::duration_cast<Clock::duration>(interval)});
  changed.notify_all();
}

platform::MainThread* mainThreadGroup() {
  static Loop* loop = new Loop;
  return loop;
}

void forgetTimers() {
  std::lock_guard<std::mutex> lock(mu);
  timers.clear();
}

bool terminated() {
  std::lock_guard<std::mutex> lock(mu);
  return quitAsked;
}

void forgetTermination() {
  std::lock_guard<std::mutex> lock(mu);
  quitAsked = false;
}

void startMainLoop() {
  std::lock_guard<std::mutex> lock(mu);
  if (loopThread) return;
  loopThread = true;
  std::thread thread([] { serve(false); });
  mainThread = thread.get_id();
  thread.detach();
}

void drainMainQueue() {
  if (platform::mainThread().isMainThread()) return;
  std::unique_lock<std::mutex> lock(mu);
  uint64_t target = queued;
  changed.wait(lock, [&] { return done >= target; });
}

void tick() {
  std::vector<std::function<void()>> fire;
  {
    std::lock_guard<std::mutex> lock(mu);
    for (const Timer& t : timers) fire.push_back(t.fire);
  }
  platform::sync([&] {
    for (auto& f : fire) f();
  });
}

}  // namespace sim
