// Text recognition in a picture file with Tesseract's English data:
// one line per recognised line, in reading order; empty when there is no
// text; the byte 0x01 and a description when recognition fails.
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <memory>
#include <string>

#include "shell/picture.h"
#include "shell/pictures/pictures.h"

namespace {

std::string failure(const std::string& why) { return "\x01" + why; }

// Trailing line feeds and spaces that Tesseract puts after a line.
std::string trimEnd(const char* text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string recognise(const std::string& path) {
  std::string bytes;
  if (!shell::readWhole(path, &bytes)) return failure("The picture file cannot be read.");
  Pix* pix = pictures::decodePicture(bytes);
  if (!pix) return failure("The file is not a picture that can be read.");
  // Transparent parts count as white, as they would show on a page.
  if (pixGetSpp(pix) == 4) {
    Pix* flat = pixAlphaBlendUniform(pix, 0xffffff00);
    pixDestroy(&pix);
    pix = flat;
    if (!pix) return failure("failed");
  }

  // One engine per call: recognitions on several threads never share one.
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
    pixDestroy(&pix);
    return failure("Text recognition is not available.");
  }
  api->SetImage(pix);
  std::string text;
  bool ok = api->Recognize(nullptr) == 0;
  if (ok) {
    std::unique_ptr<tesseract::ResultIterator> it(api->GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
      do {
        char* raw = it->GetUTF8Text(tesseract::RIL_TEXTLINE);
        std::string line = trimEnd(raw);
        delete[] raw;
        if (line.empty()) continue;
        if (!text.empty()) text += '\n';
        text += line;
      } while (it->Next(tesseract::RIL_TEXTLINE));
    }
  }
  api->End();
  pixDestroy(&pix);
  return ok ? text : failure("failed");
}

}  // namespace

extern "C" void vantoryPictureText(const std::string& path, std::string* text) {
  *text = recognise(path);
}
