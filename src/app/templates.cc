/*
 * Fills the {name} blanks of text cards. eachPiece splits a text into blanks and the text between
 * them; blanksOf and fillBlanksAt both walk those pieces. date and time are filled from the local
 * clock; every other name takes an answer matched exactly, else ignoring case, and a blank without
 * an answer stays as written.
 */
#include "app/templates.h"

#include <cstdio>
#include <set>

#include "re2/re2.h"

namespace app {
namespace {

const RE2& blankPattern() {
  // A name is one letter followed by up to 30 letters, digits, spaces, underscores or hyphens, so
  // 1 to 31 characters: "{a b}" is a blank, while "{1x}" and "{ x}" are not.
  static const RE2 pattern(R"(\{([A-Za-z][A-Za-z0-9 _-]{0,30})\})");
  return pattern;
}

// Blank names are ASCII, so ASCII lower case is enough.
std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Calls fn(whole blank, name) for each blank, left to right, and fn(text
// between blanks, "") for the text around them.
template <typename Fn>
void eachPiece(const std::string& text, Fn fn) {
  re2::StringPiece input(text), m[2];
  size_t pos = 0;
  // Each Match starts at pos and finds the next blank anywhere after it. "Hi {a}!" gives ("Hi ",
  // ""), ("{a}", "a") and ("!", "").
  while (pos < text.size() &&
         blankPattern().Match(input, pos, text.size(), RE2::UNANCHORED, m, 2)) {
    size_t start = static_cast<size_t>(m[0].data() - text.data());
    if (start > pos) fn(text.substr(pos, start - pos), std::string());
    fn(std::string(m[0]), std::string(m[1]));
    pos = start + m[0].size();
  }
  if (pos < text.size()) fn(text.substr(pos), std::string());
}

std::string dateText(const std::tm& t) {
  char buf[32];
  // tm_mon counts from 0 and tm_year from 1900, hence the +1 and the +1900; the date comes out day
  // first.
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  return buf;
}

std::string timeText(const std::tm& t) {
  // tm_hour 0 gives "12:05 AM", 12 gives "12:05 PM" and 13 gives "1:05 PM".
  int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d %s", hour, t.tm_min, t.tm_hour < 12 ? "AM" : "PM");
  return buf;
}

// The answer for a blank name: an exact match first, then one that differs
// only in case.
const std::string* answerFor(const Answers& answers, const std::string& name) {
  auto exact = answers.find(name);
  if (exact != answers.end()) return &exact->second;
  std::string key = lower(name);
  for (const auto& [n, text] : answers)
    if (lower(n) == key) return &text;
  return nullptr;
}

}  // namespace

bool hasBlank(const std::string& text) { return RE2::PartialMatch(text, blankPattern()); }

std::vector<std::string> blanksOf(const store::Item& card) {
  std::vector<std::string> names;
  if (card.Kind != "text" || !card.Pinned) return names;
  // date and time start out as seen, so they are never asked for; names that differ only in case
  // are asked once, in the first spelling met.
  std::set<std::string> seen = {"date", "time"};
  eachPiece(card.Text, [&](const std::string&, const std::string& name) {
    if (!name.empty() && seen.insert(lower(name)).second) names.push_back(name);
  });
  return names;
}

std::string fillBlanksAt(const std::string& text, const std::optional<Answers>& answers,
                         const std::tm& local) {
  std::string out;
  out.reserve(text.size());
  eachPiece(text, [&](const std::string& piece, const std::string& name) {
    std::string key = lower(name);
    const std::string* answer = nullptr;
    if (name.empty())
      out += piece;
    else if (key == "date")
      out += dateText(local);
    else if (key == "time")
      out += timeText(local);
    else if (answers && (answer = answerFor(*answers, name)))
      out += *answer;
    else
      out += piece;
  });
  return out;
}

std::string fillBlanks(const std::string& text, const std::optional<Answers>& answers) {
  // The current local time; fillBlanksAt takes it as an argument so that callers can fix the
  // clock.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return fillBlanksAt(text, answers, local);
}

}  // namespace app
