// Pictures: any bytes decode to a picture or to nothing; sizes are checked
// before decoding.
#include <leptonica/allheaders.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/pictures/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Pix* pix = pictures::decodePicture(std::string(reinterpret_cast<const char*>(data), size));
  if (pix) pixDestroy(&pix);
  return 0;
}
