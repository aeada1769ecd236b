// The text that search looks at: query words, finding words in texts and a
// card's searchable text (lower-casing and white space are utf8/utf8.h's).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace store {

// The query lower-cased and split at runs of Unicode white space; no empty
// words.
std::vector<std::string> queryWords(std::string_view query);

// True when needle occurs in hay as a run of consecutive bytes.
bool contains(std::string_view hay, std::string_view needle);

// True when needle occurs in hay with hay's ASCII capitals read as small
// letters. The needle holds no ASCII capitals.
bool containsFolded(std::string_view hay, std::string_view needle);

// A lower-cased query word, readied for looking it up in texts that are not
// lower-cased themselves.
struct Word {
  std::string text;            // the lower-cased bytes
  std::vector<int32_t> chars;  // its characters; empty when text is not valid UTF-8
  // How many leading bytes are ASCII that only an ASCII letter or the byte
  // itself lower-cases to: there a text's bytes are compared directly.
  size_t plain = 0;
  // Without such a start: the lead bytes of the characters whose lower
  // case is the word's first.
  std::vector<bool> leads;
};
Word readyWord(std::string lowered);

// True when word occurs in lower(hay), found without making that copy.
bool containsLower(std::string_view hay, const Word& word);

// The card's text, files, recognised text, application and kind words, one
// to a line, lower-cased.
std::string searchText(const Item& card);

}  // namespace store
