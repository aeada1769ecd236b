// stats.json: decoding never fails, and what it keeps reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  store::Days days = store::decodeDays(text);
  if (store::decodeDays(store::encodeDays(days)) != days) std::abort();
  return 0;
}
