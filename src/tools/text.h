// Unicode helpers of the text tools over UTF-8 text: letters, digits and
// marks, joining lines and counting characters (utf8/utf8.h has the rest).
//
// A byte that does not start a valid UTF-8 character counts as a character
// of its own: it is not a letter and it counts as one character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// Any Unicode letter, and a decimal digit.
bool isLetter(int32_t c);
bool isDigit(int32_t c);
// A combining mark (Unicode category M), which belongs to the character
// before it.
bool isMark(int32_t c);

// The lines joined by line feeds.
std::string joinLines(const std::vector<std::string>& lines);
// The number of characters in the text.
int64_t charCount(std::string_view text);

}  // namespace tools
