#include "shell/pictures/pictures.h"

#include <leptonica/allheaders.h>
#include <libexif/exif-data.h>
#include <libheif/heif.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace pictures {
namespace {

const int64_t kMaxPixels = 100'000'000;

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

bool isHeif(const std::string& bytes) {
  int head = static_cast<int>(std::min<size_t>(bytes.size(), 4096));
  return heif_check_filetype(bytesOf(bytes), head) == heif_filetype_yes_supported;
}

// The picture's pixels as 32-bit RGB(A) in a Pix.
Pix* pixFromHeifImage(const heif_image* image, bool alpha) {
  int w = heif_image_get_width(image, heif_channel_interleaved);
  int h = heif_image_get_height(image, heif_channel_interleaved);
  int stride = 0;
  const uint8_t* rows = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
  if (!rows || w < 1 || h < 1) return nullptr;
  Pix* pix = pixCreate(w, h, 32);
  if (!pix) return nullptr;
  if (alpha) pixSetSpp(pix, 4);
  int step = alpha ? 4 : 3;
  for (int y = 0; y < h; y++) {
    const uint8_t* from = rows + static_cast<size_t>(y) * static_cast<size_t>(stride);
    l_uint32* to = pixGetData(pix) + static_cast<size_t>(y) * static_cast<size_t>(pixGetWpl(pix));
    for (int x = 0; x < w; x++, from += step) {
      to[x] = l_uint32(from[0]) << 24 | l_uint32(from[1]) << 16 | l_uint32(from[2]) << 8 |
              (alpha ? from[3] : 0xff);
    }
  }
  return pix;
}

// The primary picture of a HEIF file (HEIC and the like), turned and
// mirrored as the file says.
Pix* decodeHeif(const std::string& bytes) {
  heif_context* context = heif_context_alloc();
  heif_image_handle* handle = nullptr;
  heif_image* image = nullptr;
  Pix* pix = nullptr;
  if (context &&
      heif_context_read_from_memory_without_copy(context, bytes.data(), bytes.size(), nullptr).code ==
          heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok) {
    int64_t w = heif_image_handle_get_width(handle);
    int64_t h = heif_image_handle_get_height(handle);
    bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    if (w >= 1 && h >= 1 && w * h <= kMaxPixels &&
        heif_decode_image(handle, &image, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
                .code == heif_error_Ok)
      pix = pixFromHeifImage(image, alpha);
  }
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return pix;
}

// The EXIF orientation of a JPEG, 1 to 8; 1 (as stored) when it has none.
int jpegOrientation(const std::string& bytes) {
  if (bytes.size() > UINT32_MAX) return 1;
  ExifData* exif = exif_data_new_from_data(bytesOf(bytes), static_cast<unsigned int>(bytes.size()));
  if (!exif) return 1;
  int orientation = 1;
  ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
  if (entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->size >= 2)
    orientation = exif_get_short(entry->data, exif_data_get_byte_order(exif));
  exif_data_unref(exif);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// The picture turned and mirrored the way an EXIF orientation means it to
// be seen; the picture as it was when that fails.
Pix* oriented(Pix* pix, int orientation) {
  Pix* turned = nullptr;
  switch (orientation) {
    case 2: turned = pixFlipLR(nullptr, pix); break;
    case 3: turned = pixRotate180(nullptr, pix); break;
    case 4: turned = pixFlipTB(nullptr, pix); break;
    case 5:  // mirrored along the diagonal from the top left
      turned = pixRotate90(pix, 1);
      if (turned) pixFlipLR(turned, turned);
      break;
    case 6: turned = pixRotate90(pix, 1); break;
    case 7:  // mirrored along the diagonal from the top right
      turned = pixRotate90(pix, 1);
      if (turned) pixFlipTB(turned, turned);
      break;
    case 8: turned = pixRotate90(pix, -1); break;
    default: return pix;
  }
  if (!turned) return pix;
  pixDestroy(&pix);
  return turned;
}

}  // namespace

Pix* decodePicture(const std::string& bytes) {
  silenceLeptonica();
  if (bytes.size() >= 12 && isHeif(bytes)) return decodeHeif(bytes);
  l_int32 format = IFF_UNKNOWN;
  if (bytes.size() < 12 || findFileFormatBuffer(bytesOf(bytes), &format) != 0 ||
      format == IFF_UNKNOWN)
    return nullptr;
  int64_t w = 0, h = 0;
  if (!declaredSize(bytes, format, &w, &h) || w < 1 || h < 1 || w * h > kMaxPixels)
    return nullptr;
  if (!looksComplete(bytes, format)) return nullptr;
  Pix* pix = pixReadMem(bytesOf(bytes), bytes.size());
  if (pix && format == IFF_JFIF_JPEG) pix = oriented(pix, jpegOrientation(bytes));
  return pix;
}

}  // namespace pictures

extern "C" bool vantoryPicturePNG(const std::string& bytes, std::string* png, int* width,
                                  int* height) {
  Pix* pix = pictures::decodePicture(bytes);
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
