// The text that search looks at: lower-casing, white space, query words and
// a card's searchable text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace store {

// The simple Unicode lower-case mapping of each character; bytes that are
// not valid UTF-8 are kept as they are.
std::string lower(std::string_view s);

// The text trimmed of Unicode white space at both ends.
std::string_view trimSpace(std::string_view s);

// The query lower-cased and split at runs of Unicode white space; no empty
// words.
std::vector<std::string> queryWords(std::string_view query);

// True when needle occurs in hay as a run of consecutive bytes.
bool contains(std::string_view hay, std::string_view needle);

// True when needle occurs in hay with hay's ASCII capitals read as small
// letters. The needle holds no ASCII capitals.
bool containsFolded(std::string_view hay, std::string_view needle);

// True when the lower case of s is s with only its ASCII capitals made
// small: no character beyond ASCII changes in lower case.
bool foldsAsASCII(std::string_view s);

// The card's text, files, recognised text, application and kind words, one
// to a line, lower-cased.
std::string searchText(const Item& card);

}  // namespace store
