// settings.json: decoding never fails, and what it keeps reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  app::Settings read;
  app::decodeSettings(std::string_view(reinterpret_cast<const char*>(data), size), &read);
  std::string once = app::encodeSettings(read);
  app::Settings again;
  app::decodeSettings(once, &again);
  if (app::encodeSettings(again) != once) std::abort();
  return 0;
}
