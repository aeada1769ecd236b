/*
 * Implements the fifteen text tools behind Apply, which refuses text that is only white space
 * before it dispatches on the exact code string. Line tools split with lines or nonEmpty and
 * rejoin with line feeds; the extractors collect matches through findAll and hand them to
 * joinFound, which trims trailing punctuation and drops repeats. The patterns are function-local
 * statics built on first use. Most intermediate results are string_views into the input, so they
 * are joined into strings before the input goes away.
 */
#include "tools/tools.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

#include "re2/re2.h"
#include "tools/text.h"
#include "utf8/utf8.h"

namespace tools {

namespace {

const char kNoText[] = "This card has no text to change.";

// The patterns, compiled once and only read afterwards.
const RE2& spaceRuns() {
  // \x{00A0} is the no-break space; only horizontal space is matched, so line ends survive the
  // folding.
  static const RE2 re("[ \\t\\x{00A0}]+");
  return re;
}
const RE2& webLinks() {
  static const RE2 re(R"((?i)\b(?:https?://|www\.)[^\s<>"']+)");
  return re;
}
const RE2& mailAddresses() {
  // Case-insensitive, so A-Z also takes lower case; it runs over the ASCII copy built by
  // findMailAddresses.
  static const RE2 re(R"((?i)\b[A-Z0-9._%+-]+@[A-Z0-9.-]+\.[A-Z]{2,}\b)");
  return re;
}
const RE2& numbers() {
  // Commas inside a number stay, so "1,250.50" is one match; trailing commas are cut later by
  // joinFound.
  static const RE2 re(R"([+-]?\d[\d,]*(?:\.\d+)?)");
  return re;
}
const RE2& words() {
  static const RE2 re(R"(\S+)");
  return re;
}

// Every match of the pattern, left to right without overlap.
std::vector<std::string_view> findAll(const RE2& re, std::string_view text) {
  std::vector<std::string_view> found;
  re2::StringPiece input(text.data(), text.size());
  re2::StringPiece match;
  size_t pos = 0;
  while (pos < text.size() &&
         re.Match(input, pos, text.size(), RE2::UNANCHORED, &match, 1)) {
    found.emplace_back(match.data(), match.size());
    size_t end = static_cast<size_t>(match.data() - text.data()) + match.size();
    // An empty match would leave end equal to pos; stepping one byte past it keeps the loop from
    // repeating forever.
    pos = match.empty() ? end + 1 : end;
  }
  return found;
}

// The numbers; a "-" right after a letter or digit joins two numbers, as in
// a date, and is no minus sign.
std::vector<std::string_view> findNumbers(std::string_view text) {
  std::vector<std::string_view> found = findAll(numbers(), text);
  for (std::string_view& number : found) {
    size_t start = 0;
    // Example: in "2024-01-05" the match "-01" follows "4" and becomes "01"; in "x = -3.2" the "-"
    // follows a space and stays.
    int32_t c = utf8::before(text, static_cast<size_t>(number.data() - text.data()), &start);
    if (number[0] == '-' && (isLetter(c) || isDigit(c))) number.remove_prefix(1);
  }
  return found;
}

// The e-mail addresses, with letters and digits of any script. The pattern
// runs over a copy of the same length in which each byte of another letter
// (or of a mark, which belongs to its letter) reads "a", each byte of another
// digit "0" and each byte of anything else a space.
std::vector<std::string_view> findMailAddresses(std::string_view text) {
  // ASCII bytes are left as they are, so byte offsets in the copy equal those in text and matches
  // map straight back.
  std::string ascii(text);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    int32_t c = utf8::next(text, &pos);
    if (c >= 0 && c < 0x80) continue;
    // Example: "ü" is two bytes, which become "aa" in the copy.
    char stand = isLetter(c) || isMark(c) ? 'a' : isDigit(c) ? '0' : ' ';
    std::fill(ascii.begin() + static_cast<std::ptrdiff_t>(start), ascii.begin() + static_cast<std::ptrdiff_t>(pos),
              stand);
  }
  std::vector<std::string_view> found;
  for (std::string_view match : findAll(mailAddresses(), ascii)) {
    std::string_view address = text.substr(static_cast<size_t>(match.data() - ascii.data()), match.size());
    // The last part takes two letters, not two bytes.
    if (charCount(address.substr(address.rfind('.') + 1)) >= 2) found.push_back(address);
  }
  return found;
}

std::string join(const std::vector<std::string_view>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.append(sep);
    out.append(parts[i]);
  }
  return out;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Links and addresses keep their letters as they are.
bool keepsCase(std::string_view word) {
  if (contains(word, "://") || contains(word, "@")) return true;
  // Only W lowers to w and only the full stop is a full stop, so the lower
  // case form starts with "www." exactly when these four bytes do.
  if (word.size() < 4) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (word[i] != 'w' && word[i] != 'W') return false;
  }
  return word[3] == '.';
}

// Calls each(gap, word) for every word and the white space before it, then
// returns the text after the last word.
template <typename Each>
std::string_view eachWord(std::string_view text, Each each) {
  size_t done = 0;
  for (std::string_view word : findAll(words(), text)) {
    size_t start = static_cast<size_t>(word.data() - text.data());
    // gap runs from the end of the previous word to this one; the first gap is any leading white
    // space.
    each(text.substr(done, start - done), word);
    done = start + word.size();
  }
  // The callers append this trailing white space, so the output keeps every byte of spacing.
  return text.substr(done);
}

std::string titleCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string_view rest = eachWord(text, [&](std::string_view gap, std::string_view word) {
    out.append(gap);
    if (keepsCase(word)) {
      out.append(word);
    } else {
      out.append(titleWord(word));
    }
  });
  out.append(rest);
  return out;
}

// The word in lower case, then its first letter in upper case.
std::string capitalised(std::string_view word) {
  // Lowered first, then the first letter found is raised, skipping anything before it: "(great)"
  // gives "(Great)" and "3RD" gives "3Rd".
  std::string lowered = utf8::lower(word);
  size_t pos = 0;
  while (pos < lowered.size()) {
    size_t start = pos;
    int32_t c = utf8::next(lowered, &pos);
    if (!isLetter(c)) continue;
    std::string out = lowered.substr(0, start);
    utf8::appendUpper(&out, c, std::string_view(lowered).substr(start, pos - start));
    out.append(lowered, pos);
    return out;
  }
  return lowered;
}

std::string sentenceCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool first = true;
  char lastByte = 0;
  std::string_view rest = eachWord(text, [&](std::string_view gap, std::string_view word) {
    bool starts = first || contains(gap, "\n") || lastByte == '.' || lastByte == '!' || lastByte == '?';
    out.append(gap);
    if (keepsCase(word)) {
      out.append(word);
    } else if (starts) {
      out.append(capitalised(word));
    } else {
      out.append(utf8::lower(word));
    }
    first = false;
    // Updated for kept-case words too, so their last byte counts.
    lastByte = word.back();
  });
  out.append(rest);
  return out;
}

std::string tidy(std::string_view text) {
  // The horizontal space runs hold no line ends, so they can be folded
  // before the text is cut into lines.
  std::string folded(text);
  // Example: "a  \t b" becomes "a b".
  RE2::GlobalReplace(&folded, spaceRuns(), " ");
  std::vector<std::string_view> kept;
  bool lastEmpty = false;
  for (std::string_view line : lines(folded)) {
    line = utf8::trim(line);
    // An empty line is kept only right after a kept non-empty line, so leading blank lines go and
    // runs of blanks shrink to one: "b\n\n\n\nc" keeps "b", "", "c".
    if (!line.empty() || (!lastEmpty && !kept.empty())) kept.push_back(line);
    lastEmpty = line.empty();
  }
  // The final trim drops the one blank line left when the text ends in blank lines.
  return std::string(utf8::trim(join(kept, "\n")));
}

std::string sortLines(std::string_view text) {
  std::vector<std::string_view> rows = nonEmpty(text);
  std::vector<std::string> keys;
  keys.reserve(rows.size());
  for (std::string_view row : rows) keys.push_back(utf8::lower(row));
  std::vector<size_t> order(rows.size());
  std::iota(order.begin(), order.end(), 0);
  // The sort is stable on lowered keys, so lines equal but for case keep their order ("b\nB"
  // stays). Keys compare as bytes, so "Émile" sorts after "zoe".
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<std::string_view> sorted;
  sorted.reserve(rows.size());
  for (size_t i : order) sorted.push_back(rows[i]);
  return join(sorted, "\n");
}

std::string uniqueLines(std::string_view text) {
  std::vector<std::string_view> kept;
  std::unordered_set<std::string> seen;
  for (std::string_view line : lines(text)) {
    std::string key = utf8::lower(utf8::trim(line));
    // Blank lines are always kept; the first line of each lowered, trimmed key wins and stays
    // untrimmed, so "A" is kept and "  a  " dropped.
    if (key.empty() || seen.insert(std::move(key)).second) kept.push_back(line);
  }
  return join(kept, "\n");
}

std::string prefixed(std::string_view text, bool numbered) {
  std::string out;
  int64_t n = 0;
  for (std::string_view line : nonEmpty(text)) {
    if (n > 0) out.push_back('\n');
    ++n;
    // Only non-empty lines are counted, so "one\n\nthree" gives "1. one" and "2. three".
    out.append(numbered ? std::to_string(n) + ". " : "• ");
    out.append(line);
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Result urlDecode(std::string_view text) {
  text = utf8::trim(text);
  Result r;
  r.text.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      r.text.push_back(' ');
    } else if (c != '%') {
      r.text.push_back(c);
    } else {
      // hi needs two more bytes, so "%4" and a trailing "a%2" fail; lo is read only when hi was a
      // hex digit.
      int hi = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
      int lo = hi >= 0 ? hexValue(text[i + 2]) : -1;
      if (lo < 0) return {"", "This is not a web link that can be made readable."};
      // Example: "%41" gives 4 * 16 + 1 = 65, "A"; "%c3%A9" pushes two raw bytes that together
      // form "é".
      r.text.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    }
  }
  return r;
}

std::string count(std::string_view text) {
  int64_t wordCount = 0;
  int64_t chars = 0;
  bool inWord = false;
  size_t pos = 0;
  while (pos < text.size()) {
    // A word is counted where a non-space follows a space or the start; chars counts characters,
    // not bytes, and the line count takes only non-empty lines.
    bool space = utf8::isSpace(utf8::next(text, &pos));
    if (!space && !inWord) ++wordCount;
    inWord = !space;
    ++chars;
  }
  return std::to_string(wordCount) + " words · " + std::to_string(chars) + " characters · " +
         std::to_string(nonEmpty(text).size()) + " lines";
}

}  // namespace

const std::vector<Tool>& Tools() {
  // The page shows the tools in this order, and the tests pin both the order and the labels.
  static const std::vector<Tool> list = {
      {"upper", "CAPITALS"},
      {"lower", "small letters"},
      {"title", "Title Case"},
      {"sentence", "Sentence case"},
      {"tidy", "Tidy spaces and blank lines"},
      {"join", "Join the lines into one"},
      {"sort", "Sort the lines A to Z"},
      {"unique", "Remove repeated lines"},
      {"number", "Number the lines"},
      {"bullets", "Make a bulleted list"},
      {"digits", "Keep only the numbers"},
      {"links", "Pull out the web links"},
      {"emails", "Pull out the e-mail addresses"},
      {"urldecode", "Make a web link readable"},
      {"count", "Count words and characters"},
  };
  return list;
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    out.push_back(text.substr(start, i - start));
    // CR LF counts as one line end and a lone CR as one, so "\r\r\n" gives three empty lines.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // The last piece is always pushed, so empty text gives one empty line and a trailing line end
  // gives a final empty one.
  out.push_back(text.substr(start));
  return out;
}

std::vector<std::string_view> nonEmpty(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::string_view line : lines(text)) {
    line = utf8::trim(line);
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

Result joinFound(const std::vector<std::string_view>& found, const std::string& message) {
  std::vector<std::string_view> kept;
  std::unordered_set<std::string_view> seen;
  for (std::string_view match : found) {
    // A closing bracket stays when the rest holds more opening ones, as in
    // a link to Foo_(bar).
    int64_t open = std::count(match.begin(), match.end(), '(');
    int64_t close = std::count(match.begin(), match.end(), ')');
    while (!match.empty() && std::string_view(".,;:)").find(match.back()) != std::string_view::npos) {
      if (match.back() == ')' && open > --close) break;
      match.remove_suffix(1);
    }
    // seen holds views and is checked after trimming, so "x." and "x" count as one.
    if (!match.empty() && seen.insert(match).second) kept.push_back(match);
  }
  if (kept.empty()) return {"", message};
  return {join(kept, "\n"), ""};
}

std::string titleWord(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  bool startsPart = true;
  size_t pos = 0;
  while (pos < word.size()) {
    size_t start = pos;
    int32_t c = utf8::next(word, &pos);
    std::string_view piece = word.substr(start, pos - start);
    // Letters and digits both start and continue a part, so "3RD" gives "3rd".
    if (isLetter(c) || isDigit(c)) {
      if (startsPart) {
        utf8::appendUpper(&out, c, piece);
      } else {
        utf8::appendLower(&out, c, piece);
      }
      startsPart = false;
    } else if (isMark(c) || ((c == '\'' || c == 0x2019) && !startsPart)) {
      // A combining mark belongs to the letter before it.
      out.append(piece);
    } else {
      // Anything else, such as "-", "/" or a leading quote, ends the part, so "jean-luc" gives
      // "Jean-Luc"; an apostrophe after a letter does not, by the branch above, so "DON'T" gives
      // "Don't".
      out.append(piece);
      startsPart = true;
    }
  }
  return out;
}

Result Apply(const std::string& code, const std::string& text) {
  // The check comes before the code is looked at, so blank text gets kNoText even with an unknown
  // code.
  if (utf8::trim(text).empty()) return {"", kNoText};
  if (code == "upper") return {utf8::upper(text), ""};
  if (code == "lower") return {utf8::lower(text), ""};
  if (code == "title") return {titleCase(text), ""};
  if (code == "sentence") return {sentenceCase(text), ""};
  if (code == "tidy") return {tidy(text), ""};
  if (code == "join") return {join(nonEmpty(text), " "), ""};
  if (code == "sort") return {sortLines(text), ""};
  if (code == "unique") return {uniqueLines(text), ""};
  if (code == "number") return {prefixed(text, true), ""};
  if (code == "bullets") return {prefixed(text, false), ""};
  if (code == "digits") return joinFound(findNumbers(text), "No numbers were found.");
  if (code == "links") return joinFound(findAll(webLinks(), text), "No web links were found.");
  if (code == "emails") {
    return joinFound(findMailAddresses(text), "No e-mail addresses were found.");
  }
  if (code == "urldecode") return urlDecode(text);
  if (code == "count") return {count(text), ""};
  // Codes compare exactly, so "UPPER" is unknown.
  return {"", "unknown tool"};
}

}  // namespace tools
