// cbRun as the program runs it: in a child process, on the thread that
// entered the program, until cbQuit ends the process with status 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "bridge.h"
#include "shell/platform.h"
#include "shell/sim/sim.h"

namespace {

std::atomic<int> readies{0};
std::atomic<int> clips{0};

// Fails the child with a status that names the step.
void check(bool ok, int step) {
  if (!ok) std::_Exit(10 + step);
}

// Runs in a task started by goReady, while the event loop serves the main
// thread.
void script() {
  check(readies == 1, 1);
  check(!platform::mainThread().isMainThread(), 2);
  // A waiting operation completes once the loop runs.
  check(cbHotkey(CB_HOTKEY_HISTORY, 50, 0) == 1, 3);
  check(sim::hotkeys().count(CB_HOTKEY_HISTORY) == 1, 4);
  // The pasteboard timer ticks by itself: another application's copy
  // arrives, our own write does not.
  cbWrite(CB_WRITE_TEXT, "ours", "", "", "", "");
  sim::copy({{sim::kPlainText, "theirs"}});
  for (int i = 0; i < 600 && clips == 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  check(clips == 1, 5);
  cbQuit();
}

}  // namespace

extern "C" {
void goReady(void) {
  readies++;
  std::thread(script).detach();
}
void goMenu(int32_t) {}
void goHotkey(int32_t) {}
void goClip(int32_t kind, const char* text, const void*, int32_t, int32_t, int32_t, const void*,
            int32_t, const void*, int32_t, const char*, const char*, const char*, int32_t) {
  check(platform::mainThread().isMainThread(), 6);
  check(kind == CB_CLIP_TEXT && std::string(text) == "theirs", 7);
  clips++;
}
}

TEST(RunTest, ServesTheMainThreadUntilQuit) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(120);  // never outlive a stuck run
    // Before cbRun, an alert on the main thread is shown at once.
    cbAlert("before the start");
    check(sim::alerts().size() == 1, 0);
    cbRun();
    std::_Exit(1);  // cbRun never returns
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
