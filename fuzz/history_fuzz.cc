// history.json: decoding never fails, and what it keeps reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/codec.h"

namespace {

std::string encode(const std::vector<store::Item>& cards) {
  std::string out = "[";
  for (size_t i = 0; i < cards.size(); i++) {
    if (i > 0) out += ',';
    store::appendCard(&out, cards[i]);
  }
  return out + "]";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string once = encode(store::decodeHistory(text));
  if (encode(store::decodeHistory(once)) != once) std::abort();
  return 0;
}
