// Unicode helpers over UTF-8 text: white space, letters and digits, simple
// one-to-one case mapping, trimming and counting characters.
//
// A byte that does not start a valid UTF-8 character counts as a character
// of its own: it is neither white space nor a letter, it passes through case
// mapping unchanged and it counts as one character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// The character of text at *pos, advancing *pos past it: its code point, or
// -1 for a single byte that is not valid UTF-8.
int32_t next(std::string_view text, size_t* pos);
// The character of text that ends at end, as next would read it, and in
// *start the position where it begins; -1 for a byte that is not valid UTF-8
// there, and -1 with *start at end when end is 0.
int32_t before(std::string_view text, size_t end, size_t* start);

// Unicode white space: tab to carriage return, next line, and the space,
// line and paragraph separators.
bool isSpace(int32_t c);
// Any Unicode letter, and a decimal digit.
bool isLetter(int32_t c);
bool isDigit(int32_t c);
// A combining mark (Unicode category M), which belongs to the character
// before it.
bool isMark(int32_t c);

// The text without white space at both ends.
std::string_view trim(std::string_view text);
// The text with every character mapped to its upper or lower case.
std::string upper(std::string_view text);
std::string lower(std::string_view text);
// Appends one character in upper or lower case: c as next gave it and
// piece, its bytes in the text.
void appendUpper(std::string* out, int32_t c, std::string_view piece);
void appendLower(std::string* out, int32_t c, std::string_view piece);
// The lines joined by line feeds.
std::string joinLines(const std::vector<std::string>& lines);
// The number of characters in the text.
int64_t charCount(std::string_view text);

}  // namespace tools
