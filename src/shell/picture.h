// Pictures in the native half: decoding a picture (PNG, JPEG, GIF, TIFF,
// BMP, WebP, PNM, HEIC and HEIF, ...) from a file or from bytes and
// re-encoding it as PNG, and the text in a picture (cbOCR). The decoding
// and recognition live in the pictures module (shell/pictures/pictures.h),
// loaded at the first use; without it no picture decodes and recognition
// fails, and stderr says why once.
// Everything here is safe from several threads at once.
#pragma once
#include <string>

namespace shell {

// Reads a whole file; false when it cannot be read or is larger than 1 GiB.
bool readWhole(const std::string& path, std::string* bytes);
// The picture in the bytes as PNG with its size in pixels; false, leaving
// the outputs untouched, when the bytes cannot be decoded.
bool pngFromBytes(const std::string& bytes, std::string* png, int* width, int* height);
// The picture file as the image a card puts on the clipboard, as PNG;
// false, leaving png untouched, when the file is no picture.
bool imageFromFile(const std::string& path, std::string* png);

}  // namespace shell
