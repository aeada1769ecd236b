#include "tools/text.h"

#include <utf8proc.h>

namespace tools {

namespace {

void appendMapped(std::string* out, int32_t c, int32_t mapped, std::string_view piece) {
  if (c < 0 || mapped == c) {
    out->append(piece);
    return;
  }
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t n = utf8proc_encode_char(mapped, buf);
  out->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Maps every character; ASCII runs take a short way.
template <typename Append>
std::string mapText(std::string_view text, char (*ascii)(char), Append append) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) {
      out.push_back(ascii(static_cast<char>(b)));
      ++pos;
      continue;
    }
    size_t start = pos;
    int32_t c = next(text, &pos);
    append(&out, c, text.substr(start, pos - start));
  }
  return out;
}

char asciiUpper(char b) { return b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : b; }
char asciiLower(char b) { return b >= 'A' && b <= 'Z' ? static_cast<char>(b + 32) : b; }

}  // namespace

int32_t next(std::string_view text, size_t* pos) {
  unsigned char b = static_cast<unsigned char>(text[*pos]);
  if (b < 0x80) {
    ++*pos;
    return b;
  }
  utf8proc_int32_t c = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + *pos,
                                        static_cast<utf8proc_ssize_t>(text.size() - *pos), &c);
  if (n < 1) {
    ++*pos;
    return -1;
  }
  *pos += static_cast<size_t>(n);
  return c;
}

int32_t before(std::string_view text, size_t end, size_t* start) {
  *start = end;
  if (end == 0) return -1;
  // Step back to the lead byte of the last character; a byte that does not
  // end a valid character there is a character of its own.
  size_t lead = end - 1;
  while (lead > 0 && end - lead < 4 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80) --lead;
  size_t pos = lead;
  int32_t c = next(text, &pos);
  if (pos == end) {
    *start = lead;
    return c;
  }
  *start = end - 1;
  return -1;
}

bool isSpace(int32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  if (c == 0x85) return true;
  utf8proc_category_t cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

bool isLetter(int32_t c) {
  if (c < 0) return false;
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  utf8proc_category_t cat = utf8proc_category(c);
  return cat >= UTF8PROC_CATEGORY_LU && cat <= UTF8PROC_CATEGORY_LO;
}

bool isDigit(int32_t c) {
  if (c < 0) return false;
  if (c < 0x80) return c >= '0' && c <= '9';
  return utf8proc_category(c) == UTF8PROC_CATEGORY_ND;
}

bool isMark(int32_t c) {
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

std::string_view trim(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t pos = start;
    if (!isSpace(next(text, &pos))) break;
    start = pos;
  }
  size_t end = text.size();
  while (end > start) {
    size_t lead = end;
    if (!isSpace(before(text.substr(start), end - start, &lead))) break;
    end = start + lead;
  }
  return text.substr(start, end - start);
}

void appendUpper(std::string* out, int32_t c, std::string_view piece) {
  if (c >= 0 && c < 0x80) {
    out->push_back(asciiUpper(static_cast<char>(c)));
    return;
  }
  // The sharp s has no one-to-one upper case; utf8proc alone maps it to the
  // capital sharp s.
  appendMapped(out, c, c < 0 || c == 0xDF ? c : utf8proc_toupper(c), piece);
}

void appendLower(std::string* out, int32_t c, std::string_view piece) {
  if (c >= 0 && c < 0x80) {
    out->push_back(asciiLower(static_cast<char>(c)));
    return;
  }
  appendMapped(out, c, c < 0 ? c : utf8proc_tolower(c), piece);
}

std::string upper(std::string_view text) { return mapText(text, asciiUpper, appendUpper); }

std::string lower(std::string_view text) { return mapText(text, asciiLower, appendLower); }

int64_t charCount(std::string_view text) {
  int64_t n = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    next(text, &pos);
    ++n;
  }
  return n;
}

}  // namespace tools
