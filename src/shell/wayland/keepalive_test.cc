#include "shell/wayland/keepalive.h"

#include <gtest/gtest.h>

#include <string>

namespace wayland {
namespace {

// Each case is what the compositor said, in order, and what the clipboard
// then did: W our write, O our selection, F another client's, R its read
// ended, E the clipboard left empty (the round trip's mark taken), T the
// round trip came back (offered again: "+", not: "-"), A our offer
// answered (alone: "+", after another's: "!").
TEST(KeepAlive, TheLastCopyComesBackButNeverOverANewerOne) {
  struct Case {
    const char* events;
    const char* answers;
    bool secret = false;
  } cases[] = {
      {"FRETOA", "++"},    // the owner left: its copy is offered again
      {"WOETOA", "++"},    // so is our own write
      {"FREFT", "-"},      // a copy came during the round trip: it stays
      {"FRFET", "-"},      // a copy left before it was read: no older one for it
      {"FRETFOA", "+!"},   // a copy came between our offer and its answer
      {"FRETOAFRET", "+++"},
      {"FRET", "-", true},  // a secret is never offered again
      {"ET", "-"},          // nothing known yet
  };
  for (const Case& c : cases) {
    KeepAlive keep;
    Copy last;
    std::string answers;
    uint64_t mark = 0;
    for (const char* e = c.events; *e; e++) {
      switch (*e) {
        case 'W':
          last.forms = {Form{kText, "ours"}};
          keepKnown(&keep);
          break;
        case 'O':
          keepSelected(&keep, Selected::kOurs);
          break;
        case 'F':
          keepSelected(&keep, Selected::kOthers);
          break;
        case 'R':
          last.forms = {Form{kText, "theirs"}};
          last.concealed = c.secret;
          keepKnown(&keep);
          break;
        case 'E':
          keepSelected(&keep, Selected::kEmpty);
          mark = keepMark(keep);
          break;
        case 'T':
          answers += keepOffersAgain(&keep, mark, last) ? "+" : "-";
          break;
        case 'A':
          answers += keepAnswered(&keep) ? "+" : "!";
          break;
      }
    }
    EXPECT_EQ(answers, c.answers) << c.events;
  }
}

}  // namespace
}  // namespace wayland
