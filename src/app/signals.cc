#include "app/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "app/menu.h"

namespace app {

namespace {

int wake[2] = {-1, -1};  // the handler writes, the quitting thread reads

void onSignal(int sig) {
  int saved = errno;
  char byte = static_cast<char>(sig);
  ssize_t n = write(wake[1], &byte, 1);
  (void)n;  // a full pipe already holds a wake-up
  errno = saved;
}

void waitForSignal(State& state) {
  char byte;
  for (;;) {
    ssize_t n = read(wake[0], &byte, 1);
    if (n == 1) break;
    if (n < 0 && errno == EINTR) continue;
    return;
  }
  quit(state, false);
  // Later signals wait in the pipe unread until the process ends.
}

}  // namespace

void quitOnSignals(State& state) {
  if (wake[0] >= 0 || pipe2(wake, O_CLOEXEC) != 0) return;
  fcntl(wake[1], F_SETFL, O_NONBLOCK);
  try {
    std::thread([&state] { waitForSignal(state); }).detach();
  } catch (const std::system_error&) {
    return;  // without the thread the signals keep their default: the end
  }
  struct sigaction action = {};
  action.sa_handler = onSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&action.sa_mask, sig);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace app
