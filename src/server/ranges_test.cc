/*
 * Checks readRange against a table of headers, file sizes and expected answers.
 */
#include "server/ranges.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(ReadRange, OneRangeIsServedSeveralGiveTheWholePicture) {
  struct Case {
    const char* header;
    uint64_t size;
    rangeAsk ask;
    uint64_t first, length;
  } cases[] = {
      {"", 100, rangeAsk::whole, 0, 0},
      {"bytes=0-9", 100, rangeAsk::part, 0, 10},
      {"bytes=1-3", 100, rangeAsk::part, 1, 3},
      {"bytes=90-", 100, rangeAsk::part, 90, 10},
      {"bytes=90-500", 100, rangeAsk::part, 90, 10},
      {"bytes=-10", 100, rangeAsk::part, 90, 10},
      {"bytes=-500", 100, rangeAsk::part, 0, 100},
      {" bytes= 5 - 6 ", 100, rangeAsk::part, 5, 2},
      {"bytes=100-", 100, rangeAsk::unsatisfiable, 0, 0},
      {"bytes=-0", 100, rangeAsk::unsatisfiable, 0, 0},
      {"bytes=0-0", 0, rangeAsk::unsatisfiable, 0, 0},
      {"bytes=0-1,2-3", 100, rangeAsk::whole, 0, 0},
      {"bytes=0-99,0-99,0-99", 100, rangeAsk::whole, 0, 0},
      {"bytes=5-2", 100, rangeAsk::whole, 0, 0},
      {"bytes=a-b", 100, rangeAsk::whole, 0, 0},
      {"bytes=1", 100, rangeAsk::whole, 0, 0},
      {"bytes=-", 100, rangeAsk::whole, 0, 0},
      {"bytes=99999999999999999999-", 100, rangeAsk::whole, 0, 0},
      {"items=0-9", 100, rangeAsk::whole, 0, 0},
  };
  // first and length are reset for each case, and the header is streamed so that a failure names
  // its case.
  for (const Case& c : cases) {
    uint64_t first = 0, length = 0;
    EXPECT_EQ(readRange(c.header, c.size, &first, &length), c.ask) << c.header;
    // The outputs are compared only for part, because whole and unsatisfiable leave them unset.
    if (c.ask == rangeAsk::part) {
      EXPECT_EQ(first, c.first) << c.header;
      EXPECT_EQ(length, c.length) << c.header;
    }
  }
}

}  // namespace
}  // namespace server
