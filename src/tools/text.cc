/*
 * Classifies code points by Unicode category through utf8proc, with an ASCII fast path, and joins
 * or counts UTF-8 text. Negative values are neither letters nor digits.
 */
#include "tools/text.h"

#include <utf8proc.h>

#include "utf8/utf8.h"

namespace tools {

bool isLetter(int32_t c) {
  if (c < 0) return false;
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  utf8proc_category_t cat = utf8proc_category(c);
  // The range LU to LO takes in Lu, Ll, Lt, Lm and Lo, which sit next to each other in utf8proc's
  // category order.
  return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
}

bool isDigit(int32_t c) {
  if (c < 0) return false;
  if (c < 0x80) return c >= '0' && c <= '9';
  return utf8proc_category(c) == UTF8PROC_CATEGORY_ND;
}

bool isMark(int32_t c) {
  // The test also turns away negative values, since they are below 0x80.
  if (c < 0x80) return false;
  utf8proc_category_t cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_MN || cat == UTF8PROC_CATEGORY_MC || cat == UTF8PROC_CATEGORY_ME;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

int64_t charCount(std::string_view text) {
  int64_t n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // Each call moves pos past one character; a byte that does not start a valid character counts
    // as one.
    utf8::next(text, &pos);
    ++n;
  }
  return n;
}

}  // namespace tools
