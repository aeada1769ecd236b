// Text helpers over UTF-8 shared by the history store and the text tools:
// reading characters, Unicode white space, trimming, simple one-to-one case
// mapping and folding, and repair of bytes that are not UTF-8.
//
// A byte that does not start a valid UTF-8 character counts as a character
// of its own: it is not white space, it passes through case mapping
// unchanged and it is equal only to itself when texts are compared.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace utf8 {

// Reads a character that does not start with an ASCII byte (next's slow way).
int32_t nextWide(std::string_view text, size_t* pos);

// The character of text at *pos, advancing *pos past it: its code point, or
// -1 for a single byte that is not valid UTF-8.
inline int32_t next(std::string_view text, size_t* pos) {
  unsigned char b = static_cast<unsigned char>(text[*pos]);
  if (b < 0x80) {
    ++*pos;
    return b;
  }
  return nextWide(text, pos);
}

// The character of text that ends at end, as next would read it, and in
// *start the position where it begins; -1 for a byte that is not valid UTF-8
// there, and -1 with *start at end when end is 0.
int32_t before(std::string_view text, size_t end, size_t* start);

// Unicode white space: tab to carriage return, next line, and the space,
// line and paragraph separators.
bool isSpace(int32_t c);

// The text without white space at both ends.
std::string_view trim(std::string_view text);

// The text with every character mapped to its simple lower or upper case.
std::string lower(std::string_view text);
std::string upper(std::string_view text);
// Appends one character in upper or lower case: c as next gave it and
// piece, its bytes in the text.
void appendUpper(std::string* out, int32_t c, std::string_view piece);
void appendLower(std::string* out, int32_t c, std::string_view piece);

// True when two texts are equal with capitals and small letters not told
// apart (simple Unicode case folding).
bool equalFold(std::string_view a, std::string_view b);

// True when the whole text is valid UTF-8.
bool isValid(std::string_view text);
// The text with U+FFFD in place of each byte that is not part of valid UTF-8.
std::string repair(std::string_view text);

}  // namespace utf8
