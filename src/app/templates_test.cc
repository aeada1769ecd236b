/*
 * Table-driven tests of the template functions in app/templates.h. The cases for blanksOf check
 * which names count as blanks: their length limit, that names differing only in case are listed
 * once, that {date} and {time} are never asked for, and that unpinned or non-text cards yield
 * nothing. The cases for fillBlanksAt use a fixed moment so the day-month-year date and 12-hour
 * time are predictable. They check missing and empty answers, doubled braces and answers that
 * contain braces of their own. A last table checks the clock's midnight and noon edges.
 */
#include "app/templates.h"

#include <gtest/gtest.h>

namespace app {
namespace {

// Kind "text" and pinned make a card that blanksOf reads; passing false for pinned gives the
// unpinned case, which must list nothing.
store::Item pinnedText(const std::string& text, bool pinned = true) {
  store::Item card;
  card.Kind = "text";
  card.Text = text;
  card.Pinned = pinned;
  return card;
}

// Value-initialised so the fields not set here are zero; tm_year counts from 1900 and tm_mon from
// 0, so at(2026, 3, 5, 21, 7) holds tm_year 126 and tm_mon 2.
std::tm at(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  return t;
}

TEST(Templates, BlanksToAskFor) {
  // A letter plus 30 more characters is the longest name allowed, so name31 is a blank and name32,
  // one longer, is plain text.
  const std::string name31 = "N" + std::string(30, 'x');
  const std::string name32 = "N" + std::string(31, 'x');
  struct Case {
    std::string text;
    std::vector<std::string> blanks;
  } cases[] = {
      {"Dear {name}, your order {number} was sent on {date}.", {"name", "number"}},
      {"{Name} and {name} and {NAME}", {"Name"}},
      {"{date} {TIME} {Date} {time}", {}},
      {"{date } is a blank of its own", {"date "}},
      {"{ name} {1st} {a.b} {} {name!}", {}},
      {"{a-b_c d9}", {"a-b_c d9"}},
      {"{" + name31 + "}", {name31}},
      {"{" + name32 + "}", {}},
      {"{{name}}", {"name"}},
      {"no blanks at all", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(blanksOf(pinnedText(c.text)), c.blanks) << c.text;

  store::Item unpinned = pinnedText("Dear {name}", false);
  EXPECT_TRUE(blanksOf(unpinned).empty());
  store::Item picture = pinnedText("{name}");
  picture.Kind = "image";
  EXPECT_TRUE(blanksOf(picture).empty());
}

TEST(Templates, HundredBlanksAreListedInOrder) {
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; i < 100; i++) {
    text += "{b" + std::to_string(i) + "} ";
    want.push_back("b" + std::to_string(i));
  }
  EXPECT_EQ(blanksOf(pinnedText(text)), want);
  Answers answers;
  // The answers are keyed "B0" to "B99" in capitals while the text says {b0} to {b99}, so every
  // blank filling shows that answers match regardless of case.
  for (int i = 0; i < 100; i++) answers["B" + std::to_string(i)] = std::to_string(i);
  std::string filled = fillBlanks(text, answers);
  // "{b0} " becomes "0 ", so the first four blanks give exactly these 8 characters.
  EXPECT_EQ(filled.substr(0, 8), "0 1 2 3 ");
  EXPECT_EQ(filled.find('{'), std::string::npos);
}

TEST(Templates, FillsBlanks) {
  // 21:07 on 5 March 2026 prints as "05-03-2026" and "9:07 PM".
  const std::tm moment = at(2026, 3, 5, 21, 7);
  struct Case {
    std::string text;
    std::optional<Answers> answers;
    std::string want;
  } cases[] = {
      {"Dear {name}, your order {number} was sent on {date}.",
       Answers{{"name", "Ann"}, {"number", "42"}},
       "Dear Ann, your order 42 was sent on 05-03-2026."},
      {"Dear {name}, sent {date}.", std::nullopt, "Dear {name}, sent 05-03-2026."},
      {"{Date} at {TIME}", std::nullopt, "05-03-2026 at 9:07 PM"},
      {"{Name} {name} {NAME}", Answers{{"name", "x"}}, "x x x"},
      {"[{missing}] [{empty}]", Answers{{"empty", ""}}, "[{missing}] []"},
      {"{{name}}", Answers{{"name", "Ann"}}, "{Ann}"},
      {"{name}", Answers{{"name", "{date} {other}"}}, "{date} {other}"},
      {"{date}", Answers{{"date", "never"}}, "05-03-2026"},
      {"{ name} stays", Answers{{" name", "x"}}, "{ name} stays"},
      {"héllo {name} ✓", Answers{{"name", "wörld"}}, "héllo wörld ✓"},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fillBlanksAt(c.text, c.answers, moment), c.want) << c.text;
}

TEST(Templates, TwelveHourClock) {
  struct Case {
    std::tm moment;
    std::string want;
  } cases[] = {
      {at(2027, 1, 1, 0, 30), "01-01-2027 12:30 AM"},
      {at(2027, 1, 1, 12, 0), "01-01-2027 12:00 PM"},
      {at(2027, 12, 31, 9, 5), "31-12-2027 9:05 AM"},
      {at(2027, 6, 15, 23, 59), "15-06-2027 11:59 PM"},
  };
  // Hour 0 reads 12 AM and hour 12 reads 12 PM; hours carry no leading zero, minutes always two
  // digits.
  for (const auto& c : cases) EXPECT_EQ(fillBlanksAt("{date} {time}", std::nullopt, c.moment), c.want);
}

}  // namespace
}  // namespace app
