/*
 * Checks uris.h both ways: each path in the table becomes one CR LF-ended file URI and reads back
 * unchanged, and a mixed list shows which lines pathsOf keeps and which it drops.
 */
#include "shell/uris.h"

#include <gtest/gtest.h>

namespace {

TEST(URIs, PathsBecomeFileURIsAndBack) {
  struct Case {
    std::string path, uri;
  } cases[] = {
      {"/tmp/a note.txt", "file:///tmp/a%20note.txt"},
      {"/home/zoë/Été", "file:///home/zo%C3%AB/%C3%89t%C3%A9"},
      {"/x/100% #1?.png", "file:///x/100%25%20%231%3F.png"},
      {"/keep/(these)+,;=:@!$&'~_-.", "file:///keep/(these)+,;=:@!$&'~_-."},
      {"/", "file:///"},
  };
  // "%", "#" and "?" in a path must leave listOf escaped, or pathsOf would take "%" as an escape
  // or cut the path at "#" or "?" on the way back.
  for (const Case& c : cases) {
    EXPECT_EQ(uris::listOf({c.path}), c.uri + "\r\n") << c.path;
    EXPECT_EQ(uris::pathsOf(c.uri + "\r\n"), std::vector<std::string>{c.path}) << c.uri;
  }
  std::vector<std::string> two = {"/a", "/b c"};
  EXPECT_EQ(uris::listOf(two), "file:///a\r\nfile:///b%20c\r\n");
  EXPECT_EQ(uris::pathsOf(uris::listOf(two)), two);
  // Only absolute paths have a file URI.
  EXPECT_EQ(uris::listOf({"relative.txt", "", "/abs"}), "file:///abs\r\n");
}

TEST(URIs, OnlyFileURIsThatNameAPathCount) {
  const std::string list =
      "# copied by a file manager\r\n"
      "file:///plain\r\n"
      "file://localhost/with%20host\n"
      "FILE://laptop/any%20host\n"
      "  file:///indented  \n"
      "\n"
      "https://example.com/page\n"
      "file:relative\n"
      "file://no-path\n"
      "file:///escaped%2Fslash\n"
      "file:///nul%00byte\n"
      "file:///broken%4\n"
      "file:///broken%zz\n"
      "file:///query?x=1#part\n"
      "file:///last";
  EXPECT_EQ(uris::pathsOf(list), (std::vector<std::string>{"/plain", "/with host", "/any host",
                                                             "/indented", "/query", "/last"}));
  EXPECT_TRUE(uris::pathsOf("").empty());
}

}  // namespace
