#include "app/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace app {

namespace {

int lockFd = -1;  // open for the life of the process; the kernel frees the lock at exit

}  // namespace

bool claimDataDir(const std::string& dir) {
  if (lockFd >= 0) close(lockFd);
  lockFd = open((dir + "/vantory.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) return true;
  int rc;
  do {
    rc = flock(lockFd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || errno != EWOULDBLOCK;
}

}  // namespace app
