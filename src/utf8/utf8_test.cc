#include "utf8/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace utf8 {
namespace {

TEST(UTF8, LowerCase) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"ABC xyz 09", "abc xyz 09"},
      {"ÄÖÜ ÉCOLE ΣΑΣ Ж", "äöü école σασ ж"},  // simple mapping: no final sigma
      {"\xC4\xB0", "i"},                       // capital I with dot above
      {"ẞ ß", "ß ß"},
      {"ȺȺȺȺȺ A", "ⱥⱥⱥⱥⱥ a"},  // lower case longer than upper case
      {"İİİ B", "iii b"},      // and shorter
      {"A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},                           // invalid bytes stay
      {"\xED\xA0\x80Z", "\xED\xA0\x80z"},  // so does an encoded surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(lower(c.in), c.want) << c.in;
}

TEST(UTF8, TrimKeepsBrokenCharactersAtTheEnds) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"", ""},
      {" \t\n", ""},
      {"\xE2\x80\x83 a b \xC2\xA0", "a b"},     // em space and no-break space
      {" a\xE2\x80", "a\xE2\x80"},                // a cut-off character stays
      {"\x80 a \xC3\xA9\x80 ", "\x80 a \xC3\xA9\x80"},  // stray continuation bytes
      {"\xE2\x80\x83", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.text), c.want) << c.text;
}

TEST(UTF8, EqualFoldIgnoresCaseOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool want;
  } cases[] = {
      {"Bank", "bank", true},         {"BANK", "bAnK", true},
      {"\xc3\x89t\xc3\xa9", "\xc3\xa9T\xc3\x89", true},  // Été, éTÉ
      {"\xce\xa3", "\xcf\x82", true},                     // Σ and final ς
      {"Bank", "Banks", false},       {"Bank", "Bonk", false},
      {"", "", true},                 {"a\xff", "A\xff", true},
      {"a\xff", "a\xfe", false},
  };
  for (const auto& c : cases) EXPECT_EQ(equalFold(c.a, c.b), c.want) << c.a << " " << c.b;
}

TEST(UTF8, RepairReplacesEachBadByte) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"", ""},
      {"plain \xc3\xa9 \xe2\x9c\x93", "plain \xc3\xa9 \xe2\x9c\x93"},
      {"a\xff" "b", "a\xef\xbf\xbd" "b"},
      {"\xe2\x82", "\xef\xbf\xbd\xef\xbf\xbd"},            // a cut-off character
      {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // an encoded surrogate
      {"\xc0\x80", "\xef\xbf\xbd\xef\xbf\xbd"},                // an overlong NUL
  };
  for (const Case& c : cases) {
    EXPECT_EQ(repair(c.text), c.want) << c.text;
    EXPECT_EQ(isValid(c.text), c.text == c.want) << c.text;
  }
}

}  // namespace
}  // namespace utf8
