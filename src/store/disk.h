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

// Reads a whole regular file. False when it is missing, unreadable or not a
// regular file (a folder in its place, say).
bool readFile(const std::string& path, std::string* data);

// A whole regular file mapped read-only, read without a copy. Its data is
// empty when the file is missing, unreadable or not a regular file.
struct MappedFile {
  explicit MappedFile(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view data;
  // Bytes that may be read behind the data: the rest of its last page.
  size_t slack = 0;
};

// Writes data as the whole content of the file, made owner-only (0600).
// With sync the bytes are on the disk when it returns.
std::string writeFile(const std::string& path, std::string_view data, bool sync);

// Renames from over to in one step.
std::string renameFile(const std::string& from, const std::string& to);

// Flushes a folder's entries (a rename in it) to the disk; failures are
// ignored.
void syncDir(const std::string& path);

// A file in the folder replaced whole, so that a crash leaves either the
// old content or the new: the new content is written in pieces to name +
// ".tmp" (owner-only); Commit flushes it to the disk, renames it over the
// file and flushes the folder. A failure, or a replacement dropped without
// Commit, leaves the old file and no temporary one.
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
  std::string dir, path, tmp;
  int fd = -1;
  off_t written = 0;
  std::string err;
};

// The whole data as a Replacement of the file.
std::string replaceFile(const std::string& dir, const std::string& name, std::string_view data);

// Makes the folder owner-only (0700) and every regular file directly in it
// owner-only (0600), where they are not already. Links are not followed.
void makeOwnerOnly(const std::string& dir);

}  // namespace store
