/*
 * Tests the pure clipboard decisions. They cover which offered types are read and with what
 * limits, how the read bytes become a Copy, and which types and bytes a Copy of ours is served
 * under. They also check that our own offer is recognised and which copies are kept alive. Each
 * table case runs the same checks, and the failure message names the case.
 */
#include "shell/wayland/offers.h"

#include <gtest/gtest.h>

namespace wayland {
namespace {

const size_t kMiB = 1024 * 1024;

// Renders each read as "offered→form " with a trailing space, so the hint, whose form is empty,
// shows as "x-kde-passwordManagerHint→ ".
std::string describe(const std::vector<Read>& reads) {
  std::string text;
  for (const Read& read : reads) text += read.offered + "→" + read.form + " ";
  return text;
}

// The reading order follows the order of the forms, not the order of the offer: the hint comes
// first, and then each form is read once from the first of its own types that is offered.
TEST(ReadsFor, EachFormOnceFromItsPreferredTypeAndNothingOfOurOwn) {
  struct Case {
    std::vector<std::string> offered;
    std::string reads;  // offered→form, in reading order
  } cases[] = {
      // wl-copy: the text under five names
      {{"text/plain;charset=utf-8", "text/plain", "TEXT", "STRING", "UTF8_STRING"},
       "text/plain;charset=utf-8→text/plain;charset=utf-8 "},
      // an X11 program through Xwayland lists types twice
      {{"text/html", "text/plain;charset=utf-8", "TEXT", "text/plain;charset=utf-8", "text/html"},
       "text/plain;charset=utf-8→text/plain;charset=utf-8 text/html→text/html "},
      {{"STRING", "TEXT"}, "TEXT→text/plain;charset=utf-8 "},
      {{"Text/HTML"}, "Text/HTML→text/html "},
      {{"application/rtf", "image/jpeg"}, "application/rtf→text/rtf "},
      {{"image/tiff", "image/png", "image/bmp"}, "image/png→image/png image/tiff→image/tiff "},
      // a file manager's files: the URI list is enough
      {{"x-special/gnome-copied-files", "text/uri-list", "UTF8_STRING"},
       "UTF8_STRING→text/plain;charset=utf-8 text/uri-list→text/uri-list "},
      {{"x-special/gnome-copied-files"}, "x-special/gnome-copied-files→text/uri-list "},
      // a password manager's hint is read first
      {{"text/plain;charset=utf-8", "x-kde-passwordManagerHint"},
       "x-kde-passwordManagerHint→ text/plain;charset=utf-8→text/plain;charset=utf-8 "},
      {{"text/plain;charset=utf-8", "text/html", "application/x-vantory-source"}, ""},
      {{"application/x-foo"}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(readsFor(c.offered)), c.reads) << c.reads;
}

TEST(ReadsFor, LimitsKeepWhatTheCaptureKeeps) {
  std::vector<Read> reads = readsFor(
      {"text/plain;charset=utf-8", "text/rtf", "text/html", "image/png", "text/uri-list",
       "x-kde-passwordManagerHint"});
  // There are six reads and no more, because TIFF is not offered: reads[0] is the hint, then text,
  // RTF, HTML, PNG and the URI list, whatever order the offer listed them in.
  ASSERT_EQ(reads.size(), 6u);
  EXPECT_EQ(reads[0].limit, 64u);              // the hint
  EXPECT_EQ(reads[1].limit, 2 * kMiB);         // text of exactly 2 MiB is a card
  EXPECT_EQ(reads[2].limit, 2 * kMiB - 1);     // rich text below 2 MiB is kept
  EXPECT_EQ(reads[3].limit, 4 * kMiB - 1);     // HTML below 4 MiB is searched for a table
  EXPECT_EQ(reads[4].limit, 256 * kMiB);
  EXPECT_EQ(reads[5].limit, 16 * kMiB);
}

// Results and arrived flags are indexed like readsFor's reads, not like the offer. For an offer of
// {text, hint}, the reads are the hint first and then the text, so {"secret", "pw"} means the hint
// said "secret" and the text is "pw".
TEST(CopyOf, FormsAsTheyCameInUTF8AndTheSecretMarks) {
  struct Case {
    std::vector<std::string> offered;
    std::vector<std::string> results;
    std::vector<bool> arrived;
    std::string text;  // the text form, "-" when absent
    bool concealed;
  } cases[] = {
      {{"text/plain;charset=utf-8"}, {"héllo"}, {true}, "héllo", false},
      {{"STRING"}, {"caf\xe9"}, {true}, "café", false},          // Latin-1
      {{"text/plain"}, {"café"}, {true}, "café", false},        // already UTF-8
      {{"text/plain;charset=utf-8"}, {"too long"}, {false}, "-", false},  // over its limit
      {{"text/plain;charset=utf-8", "x-kde-passwordManagerHint"}, {"secret", "pw"}, {true, true},
       "pw", true},
      {{"text/plain;charset=utf-8", "x-kde-passwordManagerHint"}, {"public", "pw"},
       {true, true}, "pw", false},
      {{"text/plain;charset=utf-8", "x-kde-passwordManagerHint"}, {"secret", "pw"},
       {false, true}, "pw", false},  // a hint that never came marks nothing
      {{"text/plain;charset=utf-8", "org.nspasteboard.ConcealedType"}, {"pw"}, {true}, "pw", true},
      // an owner gone before it answered: its pipes end with nothing
      {{"text/plain;charset=utf-8", "x-kde-passwordManagerHint"}, {"", ""}, {true, true}, "-",
       false},
      {{"text/plain;charset=utf-8"}, {""}, {true}, "-", false},
  };
  for (const Case& c : cases) {
    // The reads come from readsFor on the same offer, so the results must line up with its order.
    Copy copy = copyOf(c.offered, readsFor(c.offered), c.results, c.arrived);
    const Form* text = copy.find(kText);
    // "-" stands for a copy with no text form: a read that did not arrive, or one that came back
    // empty.
    EXPECT_EQ(text ? text->bytes : "-", c.text) << c.offered[0] << " " << c.results[0];
    EXPECT_EQ(copy.concealed, c.concealed) << c.offered.size() << " " << c.results[0];
  }
}

// The first line ("cut" or "copy") is dropped. Each remaining URI ends with "\r\n", and the
// trailing newline adds no empty entry.
TEST(CopyOf, GnomeCopiedFilesBecomeAURIList) {
  std::vector<std::string> offered = {"x-special/gnome-copied-files"};
  Copy copy = copyOf(offered, readsFor(offered),
                     {"cut\nfile:///home/a/one.txt\nfile:///home/a/two%20words.png\n"}, {true});
  ASSERT_EQ(copy.forms.size(), 1u);
  EXPECT_EQ(copy.forms[0].mime, kURIList);
  EXPECT_EQ(copy.forms[0].bytes, "file:///home/a/one.txt\r\nfile:///home/a/two%20words.png\r\n");
}

// The types follow the order of the forms: five names for text, then HTML, then two names for the
// URI list. RTF, PNG and TIFF are absent because the copy has no such form, and the mark comes
// last.
TEST(Offering, EveryNameOfEachFormThenOurMarkAndTheBytesOfEach) {
  Copy copy;
  copy.forms = {{kText, "café"}, {kHTML, "<b>café</b>"},
                {kURIList, "# two files\r\nfile:///a/b.txt\r\nfile:///c.png\r\n"}};
  std::vector<std::string> types = offeredTypes(copy);
  EXPECT_EQ(types, (std::vector<std::string>{"text/plain;charset=utf-8", "UTF8_STRING",
                                             "text/plain", "TEXT", "STRING", "text/html",
                                             "text/uri-list", "x-special/gnome-copied-files",
                                             "application/x-vantory-source"}));
  struct Case {
    std::string type, bytes;
  } cases[] = {
      {"text/plain;charset=utf-8", "café"}, {"UTF8_STRING", "café"},
      {"STRING", "caf\xe9"},                {"text/html", "<b>café</b>"},
      {"text/uri-list", "# two files\r\nfile:///a/b.txt\r\nfile:///c.png\r\n"},
      {"x-special/gnome-copied-files", "copy\nfile:///a/b.txt\nfile:///c.png"},
      {"application/x-vantory-source", ""},
  };
  for (const Case& c : cases) {
    // Starting from "unset" shows that each call really writes the bytes; for the mark, it clears
    // them to empty.
    std::string bytes = "unset";
    EXPECT_TRUE(bytesFor(copy, c.type, &bytes)) << c.type;
    EXPECT_EQ(bytes, c.bytes) << c.type;
  }
  std::string bytes;
  // PNG and RTF are named by carriers, but the copy holds neither form, so nothing is served.
  EXPECT_FALSE(bytesFor(copy, "image/png", &bytes));
  EXPECT_FALSE(bytesFor(copy, "text/rtf", &bytes));
  // What we offer is known for our own when it comes back.
  EXPECT_TRUE(ownOffer(types));
  // Because the mark is among the types, reading our own offer back yields no reads.
  EXPECT_TRUE(readsFor(types).empty());
}

// An empty copy is dropped, a copy with any form is kept, and a concealed copy is dropped even
// when it has forms.
TEST(KeepsAlive, OnlyACopyWithAFormThatIsNoSecret) {
  Copy copy;
  EXPECT_FALSE(keepsAlive(copy));
  copy.forms = {{kPNG, "\x89PNG"}};
  EXPECT_TRUE(keepsAlive(copy));
  copy.concealed = true;
  EXPECT_FALSE(keepsAlive(copy));
}

}  // namespace
}  // namespace wayland
