// A language model for tests: answers what it is told, records what it was
// asked, and can hold its readiness check or its answer until released.
#pragma once
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

#include "shell/ai/cbai.h"

namespace cbai {

class FakeModel : public Model {
 public:
  // Set these before the model is put behind the module.
  std::string why;                   // empty: ready
  Reply reply{true, "an answer"};
  bool fails = false;                // respond throws
  bool holdStatus = false;           // unavailable waits for release
  bool holdRun = false;              // respond waits for release

  std::string unavailable() override {
    std::unique_lock<std::mutex> lock(mu);
    ++checks;
    changed.notify_all();
    changed.wait(lock, [&] { return !holdStatus || released; });
    return why;
  }

  Reply respond(const std::string& instructions, const std::string& prompt) override {
    std::unique_lock<std::mutex> lock(mu);
    asked = instructions;
    prompted = prompt;
    changed.notify_all();
    changed.wait(lock, [&] { return !holdRun || released; });
    ++answered;
    changed.notify_all();
    if (fails) throw std::runtime_error("The model broke.");
    return reply;
  }

  void release() {
    std::lock_guard<std::mutex> lock(mu);
    released = true;
    changed.notify_all();
  }

  // Waits until the condition holds, for at most a minute; true when it did.
  template <typename Cond>
  bool waitFor(Cond cond) {
    std::unique_lock<std::mutex> lock(mu);
    return changed.wait_for(lock, std::chrono::minutes(1), [&] { return cond(*this); });
  }

  int checkCount() {
    std::lock_guard<std::mutex> lock(mu);
    return checks;
  }
  std::string instructions() {
    std::lock_guard<std::mutex> lock(mu);
    return asked;
  }
  std::string prompt() {
    std::lock_guard<std::mutex> lock(mu);
    return prompted;
  }

  // Guarded by mu; read inside waitFor conditions.
  int checks = 0;
  int answered = 0;
  std::string asked, prompted;

 private:
  std::mutex mu;
  std::condition_variable changed;
  bool released = false;
};

}  // namespace cbai
