#include "shell/picture.h"

#include <leptonica/allheaders.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "bridge.h"

namespace shell {
namespace {

const int64_t kMaxPixels = 100'000'000;
const int64_t kMaxFileBytes = int64_t(1) << 30;

void discard(const char*) {}

// Leptonica reports every failure on stderr; a picture that cannot be
// decoded is an ordinary result here.
void silenceLeptonica() {
  static std::once_flag once;
  std::call_once(once, [] { leptSetStderrHandler(discard); });
}

const l_uint8* bytesOf(const std::string& s) {
  return reinterpret_cast<const l_uint8*>(s.data());
}

uint32_t bigEndian32(const std::string& s, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t littleEndian16(const std::string& s, size_t at) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + at;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

int32_t littleEndian32(const std::string& s, size_t at) {
  return static_cast<int32_t>(littleEndian16(s, at) | littleEndian16(s, at + 2) << 16);
}

// The width and height the header declares. Leptonica reads GIF and BMP
// headers by decoding the whole picture, so those two are read here.
bool declaredSize(const std::string& bytes, int format, int64_t* w, int64_t* h) {
  if (format == IFF_GIF) {
    if (bytes.size() < 10) return false;
    *w = littleEndian16(bytes, 6);
    *h = littleEndian16(bytes, 8);
    return true;
  }
  if (format == IFF_BMP) {
    if (bytes.size() < 26) return false;
    *w = std::abs(int64_t(littleEndian32(bytes, 18)));
    *h = std::abs(int64_t(littleEndian32(bytes, 22)));
    return true;
  }
  l_int32 fmt, pw, ph, bps, spp, cmap;
  if (pixReadHeaderMem(bytesOf(bytes), bytes.size(), &fmt, &pw, &ph, &bps, &spp, &cmap) != 0)
    return false;
  *w = pw;
  *h = ph;
  return true;
}

// libpng and libjpeg print their own complaints about a cut-off file, so
// the two commonest formats are checked for completeness first: a PNG must
// reach its IEND chunk, a JPEG must end its last scan with an EOI marker.
bool looksComplete(const std::string& bytes, int format) {
  if (format == IFF_PNG) {
    size_t at = 8;
    while (at + 12 <= bytes.size()) {
      uint64_t length = bigEndian32(bytes, at);
      if (bytes.compare(at + 4, 4, "IEND") == 0) return true;
      at += 12 + length;
    }
    return false;
  }
  if (format == IFF_JFIF_JPEG) {
    size_t eoi = bytes.rfind("\xFF\xD9");
    size_t sos = bytes.rfind("\xFF\xDA");
    return eoi != std::string::npos && (sos == std::string::npos || eoi > sos);
  }
  return true;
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

Pix* decodePicture(const std::string& bytes) {
  silenceLeptonica();
  l_int32 format = IFF_UNKNOWN;
  if (bytes.size() < 12 || findFileFormatBuffer(bytesOf(bytes), &format) != 0 ||
      format == IFF_UNKNOWN)
    return nullptr;
  int64_t w = 0, h = 0;
  if (!declaredSize(bytes, format, &w, &h) || w < 1 || h < 1 || w * h > kMaxPixels)
    return nullptr;
  if (!looksComplete(bytes, format)) return nullptr;
  return pixReadMem(bytesOf(bytes), bytes.size());
}

bool pngFromBytes(const std::string& bytes, std::string* png, int* width, int* height) {
  Pix* pix = decodePicture(bytes);
  if (!pix) return false;
  pixSetResolution(pix, 0, 0);  // no properties beyond the pixels
  l_uint8* data = nullptr;
  size_t size = 0;
  bool ok = pixWriteMem(&data, &size, pix, IFF_PNG) == 0 && size > 0 &&
            size <= static_cast<size_t>(INT32_MAX);
  if (ok) {
    png->assign(reinterpret_cast<const char*>(data), size);
    *width = pixGetWidth(pix);
    *height = pixGetHeight(pix);
  }
  lept_free(data);
  pixDestroy(&pix);
  return ok;
}

platform::Image imageFromFile(const std::string& path) {
  platform::Image image;
  std::string bytes;
  int width = 0, height = 0;
  if (readWhole(path, &bytes) && pngFromBytes(bytes, &image.bytes, &width, &height))
    image.loaded = true;
  return image;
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
