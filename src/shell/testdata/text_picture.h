// Pictures for tests and benchmarks: black lines of text on white, drawn
// with Leptonica's built-in bitmap font, encoded in any format it writes.
#pragma once
#include <leptonica/allheaders.h>

#include <string>
#include <vector>

namespace testdata {

// A white width×height picture with the lines drawn one under the other,
// starting near the top left. The caller destroys it with pixDestroy.
inline Pix* textPix(const std::vector<std::string>& lines, int width, int height) {
  Pix* pix = pixCreate(width, height, 32);
  pixSetAll(pix);
  L_BMF* font = bmfCreate(nullptr, 12);
  int y = 20 + font->lineheight;  // the baseline of the first line
  for (const std::string& line : lines) {
    l_int32 w = 0, overflow = 0;
    pixSetTextline(pix, font, line.c_str(), 0x00000000, 40, y, &w, &overflow);
    y += font->lineheight * 3 / 2;
  }
  bmfDestroy(&font);
  return pix;
}

// The picture's bytes in a file format (IFF_PNG, IFF_JFIF_JPEG, ...).
inline std::string encoded(Pix* pix, int format) {
  l_uint8* data = nullptr;
  size_t size = 0;
  std::string bytes;
  if (pixWriteMem(&data, &size, pix, format) == 0) bytes.assign(reinterpret_cast<char*>(data), size);
  lept_free(data);
  return bytes;
}

inline std::string textPicture(const std::vector<std::string>& lines, int width = 900,
                               int height = 300) {
  Pix* pix = textPix(lines, width, height);
  std::string png = encoded(pix, IFF_PNG);
  pixDestroy(&pix);
  return png;
}

}  // namespace testdata
