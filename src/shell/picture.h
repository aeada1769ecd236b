// Pictures in the native half: decoding a picture (PNG, JPEG, GIF, TIFF,
// BMP, WebP, PNM, HEIC and HEIF, ...) from a file or from bytes and
// re-encoding it as PNG. A JPEG comes out turned as its EXIF orientation
// says, a HEIF file as its own rotation and mirroring say.
//
// A picture whose header declares more than 100 megapixels, a truncated
// file and bytes that are no picture decode to nothing, without a word on
// stderr (only libpng and libjpeg still name damage inside a whole file).
// Everything here is safe from several threads at once.
#pragma once
#include <string>

#include "shell/platform.h"

struct Pix;

namespace shell {

// Reads a whole file; false when it cannot be read or is larger than 1 GiB.
bool readWhole(const std::string& path, std::string* bytes);
// Decodes the bytes; null when they are no picture, too large or truncated.
// The caller destroys the result with pixDestroy.
Pix* decodePicture(const std::string& bytes);
// The picture in the bytes as PNG with its size in pixels; false, leaving
// the outputs untouched, when the bytes cannot be decoded.
bool pngFromBytes(const std::string& bytes, std::string* png, int* width, int* height);
// The picture file as the pasteboard's image object (its PNG); not loaded
// when the file is no picture.
platform::Image imageFromFile(const std::string& path);

}  // namespace shell
