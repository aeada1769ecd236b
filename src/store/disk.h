// The file operations of the store, over POSIX calls. Errors are texts such
// as "write /data/history.json.tmp: No space left on device"; empty is
// success.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// Makes the folder and any missing parents, each with mode 0700. A folder
// that exists already is left as it is.
std::string makeDirs(const std::string& path);

// Opens name in the open folder dirFd without following a link, for
// reading (flags add to O_RDONLY, O_NOFOLLOW and O_CLOEXEC). -1 with *err
// empty when nothing has that name; -1 with *err set on any other failure,
// "<dir>/<name> is a link ..." and errno ELOOP for a link. dir names the
// folder in errors.
int openIn(int dirFd, const std::string& dir, const std::string& name, int flags, std::string* err);

// Reads the whole of an open file. False when it is not a regular file or
// a read fails.
bool readAll(int fd, std::string* data);

// Reads a whole regular file; a link in its place is not followed. False
// when it is missing, unreadable or not a regular file (a folder in its
// place, say).
bool readFile(const std::string& path, std::string* data);

// The whole of an open regular file mapped read-only, read without a copy.
// Its data is empty when the file is empty; err holds the failure of the
// mapping, if any.
struct MappedFile {
  explicit MappedFile(int fd);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view data;
  // Bytes that may be read behind the data: the rest of its last page.
  size_t slack = 0;
  int err = 0;  // errno of a failed mapping
};

// Writes data as the whole content of the file name in the open folder
// dirFd, made owner-only (0600); a link in its place is not followed. With
// sync the bytes are on the disk when it returns.
std::string writeFileIn(int dirFd, const std::string& name, std::string_view data, bool sync);
// The same for a path.
std::string writeFile(const std::string& path, std::string_view data, bool sync);

// A file in the folder replaced whole, so that a crash leaves either the
// old content or the new: the new content is written in pieces to name +
// ".tmp" (owner-only); Commit flushes it to the disk, renames it over the
// file and flushes the folder. Both names are taken inside the folder, no
// link followed. A failure, or a replacement dropped without Commit, leaves
// the old file and no temporary one.
class Replacement {
 public:
  Replacement(const std::string& dir, const std::string& name);
  ~Replacement();
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // Appends to the new content; after a failure nothing more is written.
  void Write(std::string_view data);
  // Puts the new content in place; the first failure's text, empty on
  // success.
  std::string Commit();

 private:
  std::string path, name, tmp;
  int dirFd = -1;
  int fd = -1;
  off_t written = 0;
  std::string err;
};

// The whole data as a Replacement of the file.
std::string replaceFile(const std::string& dir, const std::string& name, std::string_view data);

// Makes the folder owner-only (0700) and every regular file directly in it
// owner-only (0600), where they are not already. Links are not followed.
void makeOwnerOnly(const std::string& dir);
// The same for an open folder.
void makeOwnerOnly(int dirFd);

// Removes the temporary file (or link) that a replacement of name left when
// the program ended while it wrote; a folder of that name is left alone.
void removeLeftover(int dirFd, const std::string& name);

}  // namespace store
