#include "store/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>

namespace store {

namespace {

std::string failure(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + strerror(err);
}

// Closes the file on a thread of its own; here when no thread can start.
void closeLater(int fd) {
  try {
    std::thread([fd] { close(fd); }).detach();
  } catch (const std::exception&) {
    close(fd);
  }
}

}  // namespace

std::string makeDirs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0)
    return S_ISDIR(st.st_mode) ? "" : failure("mkdir", path, ENOTDIR);
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return "";  // the root
  size_t slash = path.find_last_of('/', end);
  if (slash != std::string::npos && slash > 0) {
    std::string err = makeDirs(path.substr(0, slash));
    if (!err.empty()) return err;
  }
  if (mkdir(path.c_str(), 0700) == 0) return "";
  int err = errno;
  // Made by someone else meanwhile.
  if (err == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return "";
  return failure("mkdir", path, err);
}

int openIn(int dirFd, const std::string& dir, const std::string& name, int flags, std::string* err) {
  err->clear();
  int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | flags);
  if (fd >= 0) return fd;
  int e = errno;
  if (e == ENOENT) return -1;
  std::string path = dir + "/" + name;
  struct stat st;
  if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    *err = path + " is a link, and Vantory follows no link inside its data folder";
    e = ELOOP;
  } else {
    *err = failure("open", path, e);
  }
  errno = e;
  return -1;
}

bool readAll(int fd, std::string* data) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  data->clear();
  data->reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    data->append(buf, static_cast<size_t>(n));
  }
}

bool readFile(const std::string& path, std::string* data) {
  // Non-blocking, so that a pipe in the file's place cannot stall the open.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return false;
  bool read = readAll(fd, data);
  close(fd);
  return read;
}

MappedFile::MappedFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    err = errno;
    return;
  }
  if (st.st_size <= 0) return;
  auto size = static_cast<size_t>(st.st_size);
  void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
  if (p == MAP_FAILED) {
    err = errno;
    return;
  }
  data = std::string_view(static_cast<const char*>(p), size);
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  slack = (page - size % page) % page;
}

MappedFile::~MappedFile() {
  if (!data.empty()) munmap(const_cast<char*>(data.data()), data.size());
}

std::string writeFileIn(int dirFd, const std::string& name, std::string_view data, bool sync) {
  int fd = openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return failure("open", name, errno);
  // The mode of a file that existed already.
  fchmod(fd, 0600);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      close(fd);
      return failure("write", name, err);
    }
    done += static_cast<size_t>(n);
  }
  if (sync && fsync(fd) != 0) {
    int err = errno;
    close(fd);
    return failure("sync", name, err);
  }
  if (close(fd) != 0) return failure("close", name, errno);
  return "";
}

std::string writeFile(const std::string& path, std::string_view data, bool sync) {
  return writeFileIn(AT_FDCWD, path, data, sync);
}

Replacement::Replacement(const std::string& dir, const std::string& name)
    : path(dir + "/" + name), name(name), tmp(name + ".tmp") {
  dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) {
    err = failure("open", dir, errno);
    return;
  }
  fd = openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    err = failure("open", path + ".tmp", errno);
    return;
  }
  // The mode of a file that existed already.
  fchmod(fd, 0600);
}

Replacement::~Replacement() {
  if (fd >= 0) {
    close(fd);
    unlinkat(dirFd, tmp.c_str(), 0);
  }
  if (dirFd >= 0) close(dirFd);
}

void Replacement::Write(std::string_view data) {
  size_t done = 0;
  while (err.empty() && done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0)
      err = failure("write", path + ".tmp", errno);
    else
      done += static_cast<size_t>(n);
  }
  if (!err.empty()) return;
  // The disk starts on this piece while the next is made, so that Commit's
  // flush waits only for the last ones. A hint: a failure shows in Commit.
  sync_file_range(fd, written, static_cast<off_t>(done), SYNC_FILE_RANGE_WRITE);
  written += static_cast<off_t>(done);
}

std::string Replacement::Commit() {
  if (err.empty() && fsync(fd) != 0) err = failure("sync", path + ".tmp", errno);
  if (fd >= 0 && close(fd) != 0 && err.empty()) err = failure("close", path + ".tmp", errno);
  bool opened = fd >= 0;
  fd = -1;
  // Giving back the blocks of a large file replaced takes the file system
  // a while (15 ms for 50 MB here); held open, the old file is only let go
  // of by the rename, and a thread of its own closes it after.
  int previous = err.empty() ? openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
  if (err.empty() && renameat(dirFd, tmp.c_str(), dirFd, name.c_str()) != 0)
    err = failure("rename", path + ".tmp", errno);
  if (!err.empty()) {
    if (opened) unlinkat(dirFd, tmp.c_str(), 0);
    if (previous >= 0) close(previous);
    return err;
  }
  fsync(dirFd);  // the rename on the disk; a failure here is not the file's
  if (previous >= 0) closeLater(previous);
  return "";
}

std::string replaceFile(const std::string& dir, const std::string& name, std::string_view data) {
  Replacement file(dir, name);
  file.Write(data);
  return file.Commit();
}

void makeOwnerOnly(const std::string& dir) {
  int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  makeOwnerOnly(dfd);
  close(dfd);
}

void makeOwnerOnly(int dirFd) {
  // A description of its own, so that the listing below starts at the top.
  int dfd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  struct stat st;
  if (fstat(dfd, &st) == 0 && (st.st_mode & 07777) != 0700) fchmod(dfd, 0700);
  DIR* entries = fdopendir(dfd);
  if (entries == nullptr) {
    close(dfd);
    return;
  }
  // The folder is owner-only by now, so no one else can swap a file for a
  // link between the look and the change.
  while (dirent* e = readdir(entries)) {
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if ((st.st_mode & 07777) != 0600) fchmodat(dfd, e->d_name, 0600, 0);
  }
  closedir(entries);  // closes dfd
}

void removeLeftover(int dirFd, const std::string& name) {
  unlinkat(dirFd, (name + ".tmp").c_str(), 0);
}

}  // namespace store
