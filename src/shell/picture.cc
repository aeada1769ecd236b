#include "shell/picture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bridge.h"
#include "shell/module.h"
#include "shell/pictures/pictures.h"

// Linked into tests and fuzzers; the program itself loads the module.
extern "C" bool vantoryPicturePNG(const std::string&, std::string*, int*, int*)
    __attribute__((weak));
extern "C" void vantoryPictureText(const std::string&, std::string*) __attribute__((weak));

namespace shell {
namespace {

const int64_t kMaxFileBytes = int64_t(1) << 30;

struct Pictures {
  bool (*png)(const std::string&, std::string*, int*, int*) = nullptr;
  void (*text)(const std::string&, std::string*) = nullptr;
};

// The module's entry points, looked up once; both null when it cannot be
// loaded.
const Pictures& entries() {
  static const Pictures found = [] {
    Pictures p;
    if (vantoryPicturePNG && vantoryPictureText) {
      p.png = vantoryPicturePNG;
      p.text = vantoryPictureText;
      return p;
    }
    std::string errors;
    if (void* module = openModule("vantory-pictures.so", &errors)) {
      p.png = reinterpret_cast<decltype(p.png)>(dlsym(module, "vantoryPicturePNG"));
      p.text = reinterpret_cast<decltype(p.text)>(dlsym(module, "vantoryPictureText"));
    }
    if (!p.png || !p.text) {
      p = Pictures();
      std::fprintf(stderr, "Vantory: the picture module could not be loaded; pictures cannot be read.%s\n",
                   errors.c_str());
    }
    return p;
  }();
  return found;
}

}  // namespace

bool readWhole(const std::string& path, std::string* bytes) {
  // Non-blocking, so that a named pipe cannot hold the caller; only
  // regular files are read.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes;
  if (ok) {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes->size()) {
      ssize_t n = read(fd, bytes->data() + done, bytes->size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes->resize(done);
  }
  close(fd);
  return ok;
}

bool pngFromBytes(const std::string& bytes, std::string* png, int* width, int* height) {
  return entries().png && entries().png(bytes, png, width, height);
}

bool imageFromFile(const std::string& path, std::string* png) {
  std::string bytes;
  int width = 0, height = 0;
  return readWhole(path, &bytes) && pngFromBytes(bytes, png, &width, &height);
}

}  // namespace shell

extern "C" int32_t cbPNGFromFile(const char* path, void** data, int32_t* width,
                                 int32_t* height) {
  std::string bytes, png;
  int w = 0, h = 0;
  if (!path || !shell::readWhole(path, &bytes) || !shell::pngFromBytes(bytes, &png, &w, &h))
    return 0;
  void* buffer = std::malloc(png.size());
  if (!buffer) return 0;
  std::memcpy(buffer, png.data(), png.size());
  *data = buffer;
  *width = w;
  *height = h;
  return static_cast<int32_t>(png.size());
}

// One line per recognised line, in reading order; empty when there is no
// text; the byte 0x01 and a description when recognition fails.
extern "C" char* cbOCR(const char* path) {
  std::string result = "\x01Text recognition is not available.";
  if (shell::entries().text) shell::entries().text(path ? path : "", &result);
  char* out = static_cast<char*>(std::malloc(result.size() + 1));
  if (out) std::memcpy(out, result.c_str(), result.size() + 1);
  return out;
}
