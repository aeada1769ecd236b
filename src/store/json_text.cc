#include "store/json_text.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstring>
#include <simdjson.h>

namespace store {

namespace {

using namespace std::string_view_literals;

// The escape of a byte that JSON does not take as it stands in a string.
void appendEscape(std::string* out, unsigned char b) {
  static const char kHex[] = "0123456789abcdef";
  switch (b) {
    case '"':
      *out += "\\\""sv;
      break;
    case '\\':
      *out += "\\\\"sv;
      break;
    case '\b':
      *out += "\\b"sv;
      break;
    case '\f':
      *out += "\\f"sv;
      break;
    case '\n':
      *out += "\\n"sv;
      break;
    case '\r':
      *out += "\\r"sv;
      break;
    case '\t':
      *out += "\\t"sv;
      break;
    default:
      *out += "\\u00"sv;
      *out += kHex[b >> 4];
      *out += kHex[b & 15];
  }
}

// Appends valid UTF-8 as a JSON string: runs of bytes that need no escape
// (no control character, quote or backslash) are copied whole, found
// sixteen bytes at a time.
void appendValidString(std::string* out, std::string_view s) {
  typedef uint8_t Bytes16 __attribute__((vector_size(16)));
  Bytes16 space, quote, slash;
  for (int j = 0; j < 16; j++) {
    space[j] = 0x20;
    quote[j] = '"';
    slash[j] = '\\';
  }
  const char* p = s.data();
  size_t n = s.size(), i = 0, copied = 0;
  *out += '"';
  while (i < n) {
    if (i + 16 <= n) {
      Bytes16 x;
      memcpy(&x, p + i, 16);
      Bytes16 look = (x < space) | (x == quote) | (x == slash);
      uint64_t halves[2];
      memcpy(halves, &look, 16);
      if ((halves[0] | halves[1]) == 0) {
        i += 16;
        continue;
      }
      // Straight to the first byte that needs a look (a byte of all ones).
      i += halves[0] != 0 ? __builtin_ctzll(halves[0]) / 8 : 8 + __builtin_ctzll(halves[1]) / 8;
    }
    auto b = static_cast<unsigned char>(p[i]);
    if (b >= 0x20 && b != '"' && b != '\\') {
      i++;
      continue;
    }
    out->append(p + copied, i - copied);
    appendEscape(out, b);
    copied = ++i;
  }
  out->append(p + copied, n - copied);
  *out += '"';
}

}  // namespace

// Appends s as a JSON string; each byte that is not part of valid UTF-8
// becomes U+FFFD.
void appendJSONString(std::string* out, std::string_view s) {
  if (simdjson::validate_utf8(s.data(), s.size())) return appendValidString(out, s);
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(s.data());
  size_t n = s.size(), i = 0, copied = 0;
  *out += '"';
  while (i < n) {
    unsigned char b = p[i];
    if (b >= 0x20 && b < 0x80 && b != '"' && b != '\\') {
      i++;
      continue;
    }
    if (b >= 0x80) {
      utf8proc_int32_t c;
      utf8proc_ssize_t len = utf8proc_iterate(p + i, static_cast<utf8proc_ssize_t>(n - i), &c);
      if (len > 0) {
        i += static_cast<size_t>(len);
        continue;
      }
    }
    out->append(s.data() + copied, i - copied);
    if (b >= 0x80)
      *out += "\xEF\xBF\xBD"sv;
    else
      appendEscape(out, b);
    copied = ++i;
  }
  out->append(s.data() + copied, n - copied);
  *out += '"';
}

void appendJSONStrings(std::string* out, const std::vector<std::string>& list) {
  *out += '[';
  for (size_t i = 0; i < list.size(); i++) {
    if (i > 0) *out += ',';
    appendJSONString(out, list[i]);
  }
  *out += ']';
}

}  // namespace store
