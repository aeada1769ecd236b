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
  lockFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lockFd < 0) return true;
  int rc;
  do {
    rc = flock(lockFd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 || errno != EWOULDBLOCK;
}

}  // namespace app
