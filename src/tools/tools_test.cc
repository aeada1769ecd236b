/*
 * Tests the text tools through Apply, using tables of code, input and the wanted text or message,
 * and tests lines, nonEmpty, joinFound, utf8::trim and charCount directly. The last test feeds
 * huge and malformed inputs to every tool, checks only the shape of each result and then a few
 * exact outputs.
 */
#include "tools/tools.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/text.h"
#include "utf8/utf8.h"

namespace tools {
namespace {

using namespace std::string_literals;

struct Case {
  std::string code;
  std::string text;
  std::string want;  // the result, or the failure when err is set
  bool err = false;
};

// Each failure names the code and the input in brackets.
void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    Result r = Apply(c.code, c.text);
    if (c.err) {
      EXPECT_EQ(r.err, c.want) << c.code << " on [" << c.text << "]";
      // A failing tool must also return empty text.
      EXPECT_EQ(r.text, "") << c.code << " on [" << c.text << "]";
    } else {
      EXPECT_EQ(r.err, "") << c.code << " on [" << c.text << "]";
      EXPECT_EQ(r.text, c.want) << c.code << " on [" << c.text << "]";
    }
  }
}

TEST(Tools, ListInOrder) {
  std::vector<std::string> codes;
  for (const Tool& t : Tools()) codes.push_back(t.Code);
  EXPECT_EQ(codes, (std::vector<std::string>{"upper", "lower", "title", "sentence", "tidy", "join",
                                             "sort", "unique", "number", "bullets", "digits",
                                             "links", "emails", "urldecode", "count"}));
  // The label at index 9 ties the labels to the order.
  EXPECT_EQ(Tools()[9].Label, "Make a bulleted list");
}

TEST(Tools, NoTextBeforeTheCodeIsLookedAt) {
  // The third text holds only non-ASCII white space, so the blank check must know Unicode spaces.
  for (const std::string& text : {""s, " \t\r\n \n"s, "\u3000\u00a0\u2028\u0085"s}) {
    for (const Tool& t : Tools()) {
      EXPECT_EQ(Apply(t.Code, text).err, "This card has no text to change.") << t.Code;
    }
    EXPECT_EQ(Apply("reverse", text).err, "This card has no text to change.");
  }
  // An unknown code is reported only for non-blank text.
  EXPECT_EQ(Apply("reverse", "real text").err, "unknown tool");
  EXPECT_EQ(Apply("UPPER", "real text").err, "unknown tool");
}

TEST(Tools, CaseMapping) {
  // ß has no single capital and stays; bytes that are no valid UTF-8 pass through unchanged, and a
  // NUL inside the text does not end it.
  check({
      {"upper", "straße àé ǅ ÿ x", "STRAßE ÀÉ Ǆ Ÿ X"},
      {"lower", "ÀÉ İ ǅ X", "àé i ǆ x"},
      {"upper", "a\xff" "b\xe2\x82" "c", "A\xff" "B\xe2\x82" "C"},
      {"lower", "A\0B"s, "a\0b"s},
  });
}

TEST(Tools, TitleCase) {
  check({
      {"title", "mail jean-luc DON'T", "Mail Jean-Luc Don't"},
      {"title", "  user@Example.com\thttps://a.b/Cd  www.Example.com WWW.X.org ", "  user@Example.com\thttps://a.b/Cd  www.Example.com WWW.X.org "},
      {"title", "3RD o’neill 'quoted' (éCOLE) a/b", "3rd O’neill 'Quoted' (École) A/B"},
      {"title", "wwwx.com", "Wwwx.Com"},
      {"title", "a\xff" "bc", "A\xff" "Bc"},
      // A combining mark belongs to the letter before it.
      {"title", "e\u0301cole \u00e9cole E\u0301COLE", "E\u0301cole \u00c9cole E\u0301cole"},
      {"title", "\u0301a-e\u0301-\u0301", "\u0301A-E\u0301-\u0301"},
  });
}

TEST(Tools, SentenceCase) {
  // The last case holds letters whose lower-case forms are not plain ASCII; a quote before a word
  // is skipped when the first letter is raised.
  check({
      {"sentence", "HELLO there. how ARE you?\nfine", "Hello there. How are you?\nFine"},
      {"sentence", "  wow!  (great) NEWS  ", "  Wow!  (Great) news  "},
      {"sentence", "see WWW.Site.com now. 3RD time", "See WWW.Site.com now. 3Rd time"},
      {"sentence", "mail Bob@X.com. THEN go", "Mail Bob@X.com. Then go"},
      {"sentence", "a \u00a0B", "A \u00a0b"},
      {"sentence", "\u212aELVIN İSTANBUL. \"İYİ\"", "Kelvin istanbul. \"Iyi\""},
  });
}

TEST(Tools, Tidy) {
  check({
      {"tidy", "\n\na  \t b\n\n\n\nc\n", "a b\n\nc"},
      {"tidy", "x\u00a0\u00a0y\r\n\r\n\r\n  z  \r", "x y\n\nz"},
      {"tidy", "one\u3000 \n two", "one\ntwo"},
  });
}

TEST(Tools, LineTools) {
  // unique keeps blank lines and the trailing empty line, while sort, number and bullets drop
  // them.
  check({
      {"join", " a \n\n b\r\nc\r", "a b c"},
      {"sort", "banana\nApple\ncherry", "Apple\nbanana\ncherry"},
      {"sort", "B\nb\na\n\n", "a\nB\nb"},
      {"sort", "b\nB", "b\nB"},
      {"sort", "Émile\neve\nzoe", "eve\nzoe\nÉmile"},
      {"unique", "A\n  a  \n\nb\n", "A\n\nb\n"},
      {"unique", "x\r\n \r\nX \r\n \r\ny", "x\n \n \ny"},
      {"number", "one\n\nthree", "1. one\n2. three"},
      {"bullets", " x\n\n y \n", "• x\n• y"},
  });
}

TEST(Tools, Found) {
  // "-1-2--3" gives "-1", "2" and "-3", since only a "-" after a letter or digit is cut; RE2's \d
  // takes ASCII digits only, so the Arabic-Indic digit is no number but still cuts the "-" of
  // "-4".
  check({
      {"digits", "Pay 1,250.50 or -3 by 2024.", "1,250.50\n-3\n2024"},
      {"digits", "7 and +7, then 7, 1,2,3,", "7\n+7\n1,2,3"},
      {"digits", "no numbers here", "No numbers were found.", true},
      // A "-" after a letter or digit joins; elsewhere it is a minus sign.
      {"digits", "2024-01-05 then x = -3.2, -5 and B-7 or \u00e9-8 (-9)", "2024\n01\n05\n-3.2\n-5\n7\n8\n-9"},
      {"digits", "-1-2--3 \u0663-4", "-1\n2\n-3\n4"},
      {"links", "See (https://example.com/a). Again https://example.com/a, and www.x.org;",
       "https://example.com/a\nwww.x.org"},
      {"links", "<a href=\"HTTP://Q.com/x?y=1\">x</a> 'http://r.io'", "HTTP://Q.com/x?y=1\nhttp://r.io"},
      {"links", "ftp://x.org and wwwx.org and xhttp://y.org", "No web links were found.", true},
      {"links", "(.)", "No web links were found.", true},
      // A closing bracket stays when the link opens more brackets than it
      // closes without it.
      {"links", "(see https://en.wikipedia.org/wiki/Foo_(bar)). www.a.org/x(y)z)),",
       "https://en.wikipedia.org/wiki/Foo_(bar)\nwww.a.org/x(y)z"},
      {"links", "https://a.org/((b)).) http://c.org/(d", "https://a.org/((b))\nhttp://c.org/(d"},
      {"emails", "Write to Ann@Example.com or bob.smith@mail.co.uk. Ann@Example.com",
       "Ann@Example.com\nbob.smith@mail.co.uk"},
      {"emails", "me@localhost and @x.com", "No e-mail addresses were found.", true},
      // Letters and digits of any script, the boundaries included.
      {"emails", "m\u00fcller@example.de, anna@m\u00fcnchen.de; \u0438\u0432\u0430\u043d@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444",
       "m\u00fcller@example.de\nanna@m\u00fcnchen.de\n\u0438\u0432\u0430\u043d@\u043f\u0440\u0438\u043c\u0435\u0440.\u0440\u0444"},
      {"emails", "\u7530\u4e2d\u0661@\u4f8b\u3048.jp u\u0308ber@x.de", "\u7530\u4e2d\u0661@\u4f8b\u3048.jp\nu\u0308ber@x.de"},
      {"emails", "a@b.\u00fc x\u2014y@z.com", "y@z.com"},
  });
}

TEST(Tools, UrlDecode) {
  const std::string bad = "This is not a web link that can be made readable.";
  // Every malformed escape, anywhere in the text, makes the whole decode fail.
  check({
      {"urldecode", "a%20b+c%2Fd", "a b c/d"},
      {"urldecode", "  %41%c3%A9\n", "Aé"},
      {"urldecode", "100%", bad, true},
      {"urldecode", "%4", bad, true},
      {"urldecode", "%zz ok", bad, true},
      {"urldecode", "a%2", bad, true},
  });
}

TEST(Tools, Count) {
  check({
      {"count", "one two\n\nthree", "3 words · 14 characters · 2 lines"},
      {"count", "word", "1 words · 4 characters · 1 lines"},
      {"count", "é\u3000ü\r\n", "2 words · 5 characters · 1 lines"},
      {"count", "\xff\xfe a\xe2\x82", "2 words · 6 characters · 1 lines"},
  });
}

TEST(Tools, InnerOperations) {
  EXPECT_EQ(lines("a\r\nb\rc\n"), (std::vector<std::string_view>{"a", "b", "c", ""}));
  EXPECT_EQ(lines("\r\r\n"), (std::vector<std::string_view>{"", "", ""}));
  EXPECT_EQ(nonEmpty(" a \n \n\tb"), (std::vector<std::string_view>{"a", "b"}));
  // "):;" trims to nothing and is dropped, "y)," becomes "y", and "x." repeats "x".
  Result r = joinFound({"x.", "x", "):;", "y),"}, "none");
  EXPECT_EQ(r.text, "x\ny");
  EXPECT_EQ(joinFound({".", ")"}, "none").err, "none");
}

TEST(Text, Helpers) {
  // trim keeps bytes that are no valid UTF-8 and NULs, and charCount counts each such byte alone.
  struct {
    std::string text, trimmed;
    int64_t chars;
  } cases[] = {
      {"", "", 0},
      {" \t\u00a0a b\u2029\n", "a b", 8},
      {"\u3000\xff \u0085", "\xff", 4},
      {"\xe3\xe3\x80\x80", "\xe3", 2},
      {"x\xc0\x80\xed\xa0\x80", "x\xc0\x80\xed\xa0\x80", 6},
      {"\0 a"s, "\0 a"s, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::trim(c.text), c.trimmed) << c.text;
    EXPECT_EQ(charCount(c.text), c.chars) << c.text;
  }
}

// Hostile inputs: each tool gives a result or one of its messages, quickly.
TEST(Tools, BadInput) {
  const std::set<std::string> messages = {
      "This card has no text to change.", "No numbers were found.", "No web links were found.",
      "No e-mail addresses were found.", "This is not a web link that can be made readable."};
  std::string shortLines;
  // i % 1000 repeats, so only the first 1000 of the 200000 lines differ.
  for (int i = 0; i < 200000; ++i) shortLines += "Ab " + std::to_string(i % 1000) + "\n";
  // The inputs hold malformed bytes, NULs, a word of over two million bytes, a megabyte of "%" and
  // white space alone.
  const std::vector<std::string> inputs = {
      "\xff\xfe\xc3 \xe2\x82 %zz \xf4\x90\x80\x80",
      "a\0b\0 c@d.ef \0 http://x\0y 12\0"s,
      std::string(2 << 20, 'w') + " x",
      std::string(1 << 20, '%'),
      shortLines,
      " \t \n\r\n \u00a0 ",
  };
  for (const std::string& in : inputs) {
    for (const Tool& t : Tools()) {
      Result r = Apply(t.Code, in);
      if (!r.err.empty()) {
        EXPECT_TRUE(messages.count(r.err)) << t.Code << ": " << r.err;
        EXPECT_EQ(r.text, "");
      } else {
        // Success must give some text, since blank input never reaches a tool.
        EXPECT_FALSE(r.text.empty()) << t.Code;
      }
    }
  }
  // Two words per line; per 1000 lines the numbers take 10 + 180 + 2700 = 2890 digits, plus 4
  // bytes per line for "Ab ", the space and the line feed, giving 6890, times 200 = 1378000.
  EXPECT_EQ(Apply("count", shortLines).text, "400000 words · 1378000 characters · 200000 lines");
  Result numbered = Apply("number", shortLines);
  // The last line has i 199999, numbered 200000, and 199999 % 1000 is 999.
  EXPECT_TRUE(numbered.text.ends_with("\n200000. Ab 999"));
  // size / 200 is the first 1000 lines with their line feeds; the kept trailing empty line
  // supplies the final "\n".
  EXPECT_EQ(Apply("unique", shortLines).text, shortLines.substr(0, shortLines.size() / 200));
}

}  // namespace
}  // namespace tools
