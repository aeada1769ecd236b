/*
 * Reads, measures and rewrites UTF-8 text with utf8proc, treating each byte that does not begin a
 * valid character as a one-byte character that next reports as -1. next decodes ASCII inline and
 * leaves other bytes to nextWide; before walks backward with the same rules, and trim, upper,
 * equalFold, isValid and repair all step forward with next. Case mapping passes through
 * appendMapped, which copies the text's own bytes whenever a character is invalid or maps to
 * itself.
 */
#include "utf8/utf8.h"

#include <utf8proc.h>

#include <cstring>

namespace utf8 {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Subtracting 32 moves an ASCII small letter to its capital, e.g. 'q' 0x71 becomes 'Q' 0x51.
char asciiUpper(char b) { return b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : b; }

// Keeping piece rather than re-encoding c is what lets invalid bytes and unchanged characters pass
// through byte for byte.
void appendMapped(std::string* out, int32_t c, int32_t mapped, std::string_view piece) {
  if (c < 0 || mapped == c) {
    out->append(piece);
    return;
  }
  utf8proc_uint8_t buf[4];
  utf8proc_ssize_t n = utf8proc_encode_char(mapped, buf);
  out->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Upper then lower brings every case form to one value, e.g. Σ, σ and final ς all fold to σ.
int32_t fold(int32_t c) { return c < 0 ? c : utf8proc_tolower(utf8proc_toupper(c)); }

}  // namespace

int32_t nextWide(std::string_view text, size_t* pos) {
  utf8proc_int32_t c = 0;
  utf8proc_ssize_t n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data()) + *pos,
                                        static_cast<utf8proc_ssize_t>(text.size() - *pos), &c);
  // A failed read consumes exactly one byte, so a cut-off E2 82 reads as two -1 characters.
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
  // Example: "é\x80" (C3 A9 80) with end 3 steps back to lead 0, next stops at 2, not 3, so the 80
  // alone is returned as -1 with *start 2.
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
  // Tab to carriage return is 9 to 13.
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  // Next line is a control character in Unicode, so the category test below would miss it.
  if (c == 0x85) return true;
  utf8proc_category_t cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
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
    // Working on the part after start keeps the backward step from crossing into the white space
    // already skipped.
    if (!isSpace(before(text.substr(start), end - start, &lead))) break;
    end = start + lead;
  }
  return text.substr(start, end - start);
}

std::string lower(std::string_view text) {
  // Written in place; a character whose lower case is longer grows the text.
  std::string out(text.size(), '\0');
  size_t o = 0, i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out[o++] = static_cast<char>(b >= 'A' && b <= 'Z' ? b + 32 : b);
      i++;
      continue;
    }
    size_t start = i;
    int32_t c = nextWide(text, &i);
    if (c < 0) {
      // nextWide has already moved i past this single byte.
      out[o++] = text[start];
      continue;
    }
    utf8proc_uint8_t buf[4];
    size_t m = static_cast<size_t>(utf8proc_encode_char(utf8proc_tolower(c), buf));
    // Grows only when the mapped bytes plus the rest of the input, copied one for one, would not
    // fit; e.g. Ⱥ (2 bytes) becomes ⱥ (3 bytes).
    if (out.size() - o < m + (text.size() - i)) out.resize(o + m + (text.size() - i));
    std::memcpy(&out[o], buf, m);
    o += m;
  }
  // Cuts off unused room, as when İ (2 bytes) becomes i (1 byte).
  out.resize(o);
  return out;
}

std::string upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    int32_t c = next(text, &pos);
    appendUpper(&out, c, text.substr(start, pos - start));
  }
  return out;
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
    out->push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
    return;
  }
  appendMapped(out, c, c < 0 ? c : utf8proc_tolower(c), piece);
}

bool equalFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t si = i, sj = j;
    int32_t ca = next(a, &i), cb = next(b, &j);
    if (ca < 0 || cb < 0) {
      // An invalid byte matches only the same byte.
      if (a.substr(si, i - si) != b.substr(sj, j - sj)) return false;
    } else if (fold(ca) != fold(cb)) {
      return false;
    }
  }
  // Both texts must be used up, so "Bank" does not match "Banks".
  return i == a.size() && j == b.size();
}

bool isValid(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size())
    if (next(text, &pos) < 0) return false;
  return true;
}

std::string repair(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    if (next(text, &pos) < 0)
      out += kReplacement;
    else
      out.append(text, start, pos - start);
  }
  return out;
}

}  // namespace utf8
