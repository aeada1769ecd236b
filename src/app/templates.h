// Templates: pinned texts with named blanks such as {name}, filled when pasted.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace app {

// Blank name to the user's answer.
using Answers = std::map<std::string, std::string>;

// The blank names to ask for, in order; empty when there are none.
std::vector<std::string> blanksOf(const store::Item& card);
// The text with its blanks filled; {date} and {time} from one moment.
std::string fillBlanks(const std::string& text, const std::optional<Answers>& answers);

}  // namespace app
