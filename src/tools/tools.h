// The text tools: fifteen fixed ways to change a card's text without the
// language model (case, spaces, lines, numbers, links, addresses, counts).
// Apply is pure and safe from any number of threads at once.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace tools {

// One entry of the tool list as the page sees it.
struct Tool {
  std::string Code;
  std::string Label;
};

// The changed text, or a failure for the user; an empty err means success.
struct Result {
  std::string text;
  std::string err;
};

// The fifteen tools, in the order the page shows them.
const std::vector<Tool>& Tools();

// Runs the tool code on the text.
Result Apply(const std::string& code, const std::string& text);

// The pieces Apply is built from.

// Splits at line ends; CR LF and a lone CR count as a line feed, so a text
// ending in a line end ends with an empty line.
std::vector<std::string_view> lines(std::string_view text);
// The lines without white space at both ends, leaving out empty ones.
std::vector<std::string_view> nonEmpty(std::string_view text);
// The matches without trailing ".,;:)", the empty ones and repeats left out,
// joined by line feeds; fails with message when none is left.
Result joinFound(const std::vector<std::string_view>& found, const std::string& message);
// The word with each part capitalised: a letter or digit after anything that
// is not one (apostrophes inside a part excepted) starts a part.
std::string titleWord(std::string_view word);

}  // namespace tools
