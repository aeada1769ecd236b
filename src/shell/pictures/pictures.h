// Pictures and text recognition: a module of their own (vantory-pictures.so,
// with Leptonica, Tesseract, libheif and libexif behind it) that the program
// loads at the first picture it reads. The rest of the program asks for
// them through shell/picture.h; tests and fuzzers link this code in.
//
// A picture whose header declares more than 100 megapixels, a truncated
// file and bytes that are no picture decode to nothing, without a word on
// stderr (only libpng and libjpeg still name damage inside a whole file).
// Everything here is safe from several threads at once.
#pragma once
#include <string>

struct Pix;

namespace pictures {

// Decodes the bytes (PNG, JPEG, GIF, TIFF, BMP, WebP, PNM, HEIC and HEIF,
// ...); null when they are no picture, too large or truncated. A JPEG comes
// out turned as its EXIF orientation says, a HEIF file as its own rotation
// and mirroring say. The caller destroys the result with pixDestroy.
Pix* decodePicture(const std::string& bytes);

}  // namespace pictures

// The module's entry points.
extern "C" {
// The picture in the bytes as PNG with its size in pixels; false, leaving
// the outputs untouched, when the bytes cannot be decoded.
bool vantoryPicturePNG(const std::string& bytes, std::string* png, int* width, int* height);
// The text in a picture file, as cbOCR gives it (bridge.h).
void vantoryPictureText(const std::string& path, std::string* text);
}
