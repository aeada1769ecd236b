// Templates: pinned texts with named blanks such as {name}, filled when pasted.
//
// A blank is "{" + a name + "}": an ASCII letter, then up to 30 ASCII
// letters, digits, spaces, underscores or hyphens. {date} and {time} (in
// any capitals) fill themselves in; every other blank takes the user's
// answer, matched without regard to case, or stays as written.
#pragma once
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace app {

// Blank name to the user's answer.
using Answers = std::map<std::string, std::string>;

// True when the text holds at least one blank.
bool hasBlank(const std::string& text);
// The blank names to ask for, in order; empty when there are none or the
// card is not a pinned text. Names differing only in case count once.
std::vector<std::string> blanksOf(const store::Item& card);
// The text with its blanks filled; {date} and {time} from one moment.
std::string fillBlanks(const std::string& text, const std::optional<Answers>& answers);
// The same, with {date} and {time} taken from the given local time.
std::string fillBlanksAt(const std::string& text, const std::optional<Answers>& answers,
                         const std::tm& local);

}  // namespace app
