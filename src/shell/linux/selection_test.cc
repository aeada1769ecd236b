/*
 * Drives the selection rules through scripted events and checks what the glue is told after each
 * one, then the snapshot left behind. Each case is a list of Steps; run turns a Step into the
 * matching call on a State, with generations given relative to the state's current one, so a case
 * can address answers to an owner that has already been replaced. said collapses a Next into a
 * short word list that each Step's expectation is compared with. Further tests cover a save
 * request waiting on a read, offering the last copy again once its owner left, the targets and
 * bytes served, and when a primary selection has settled.
 */
#include "shell/linux/selection.h"

#include <gtest/gtest.h>

#include <functional>

#include "shell/platform.h"

namespace selection {
namespace {

// What a step asks of the glue, in a few words.
std::string said(const Next& n) {
  std::string s;
  // Joins the words with single spaces and no leading space; the add calls run in a fixed order,
  // so an expectation such as "saves report" also checks that no other flag was set.
  auto add = [&](bool on, const std::string& word) {
    if (on) s += (s.empty() ? "" : " ") + word;
  };
  add(n.askTargets, "targets");
  // fetch is a target name, not a flag: any non-empty name adds "fetch " followed by that name.
  add(!n.fetch.empty(), "fetch " + n.fetch);
  add(n.late, "late");
  add(n.answerSaves, "saves");
  add(n.report, "report");
  add(n.reportOurs, "ours");
  add(n.lookLater, "look");
  return s;
}

// One event; `generation` is relative to the state's now: 0 the current
// generation, -1 the one before.
struct Step {
  // kFetched and kFailed both end in fetched(); kFailed passes ok false and no bytes.
  enum Kind { kOwner, kTargets, kFetched, kFailed, kDeadline, kWrote } kind;
  Owner owner = Owner::kOther;
  std::vector<std::string> offered;
  std::string bytes;
  // Added to the state's generation when the step runs, so -1 names the generation before
  // whichever one is current at that moment.
  int generation = 0;
  // The said() text expected for the Next this step returns; empty when the step must ask nothing
  // of the glue.
  std::string want;
};

// Each helper fills the Step fields in declaration order; fields its kind does not use stay empty,
// 0 or Owner::kOther.
Step owner(Owner o, const std::string& want) { return {Step::kOwner, o, {}, "", 0, want}; }
Step targets(std::vector<std::string> offered, const std::string& want, int gen = 0) {
  return {Step::kTargets, Owner::kOther, offered, "", gen, want};
}
Step got(const std::string& bytes, const std::string& want, int gen = 0) {
  return {Step::kFetched, Owner::kOther, {}, bytes, gen, want};
}
Step failed(const std::string& want) { return {Step::kFailed, Owner::kOther, {}, "", 0, want}; }
Step late(const std::string& want, int gen = 0) {
  return {Step::kDeadline, Owner::kOther, {}, "", gen, want};
}
Step wrote(const std::string& text, const std::string& want) {
  return {Step::kWrote, Owner::kOurs, {}, text, 0, want};
}

Next run(State* state, const Step& step) {
  // The int is converted to uint64_t before the addition, so -1 wraps round to one less than
  // state->generation.
  uint64_t gen = state->generation + step.generation;
  switch (step.kind) {
    case Step::kOwner: return ownerChanged(state, step.owner);
    case Step::kTargets: return targetsOffered(state, gen, step.offered);
    case Step::kFetched: return fetched(state, gen, true, step.bytes);
    case Step::kFailed: return fetched(state, gen, false, "");
    case Step::kDeadline: return deadline(state, gen);
    // A write is modelled as plain text only, so a case that ends on a write expects a snapshot
    // with the single kPlainText form.
    case Step::kWrote: {
      Content content;
      content.forms[platform::kPlainText] = step.bytes;
      return wrote(state, content);
    }
  }
  return Next();
}

TEST(Selection, ReadsEachFormOnceItsOwnerAnswered) {
  const std::string plain = platform::kPlainText, html = platform::kHTML;
  // In the first case the owner offers UTF8_STRING, STRING, text/html and image/png; the expected
  // fetches follow readableTypes (text, then HTML, then the picture) and take UTF8_STRING over
  // STRING, and when the picture fails the read still ends in "saves report" with only text and
  // HTML kept.
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::map<std::string, std::string> forms;  // the snapshot after the steps
    // Expected true when the hint reads back "secret", when the hint could not be fetched, or when
    // a mark such as org.nspasteboard.ConcealedType is offered, even beside a hint that reads
    // "public".
    bool concealed;
    // False in each case whose snapshot is concealed or empty (nothing readable, a late owner, an
    // owner that left), true in all the others.
    bool saves;  // a request to save is answered saved
  } cases[] = {
      {"text, html and a picture the owner cannot give",
       {owner(Owner::kOther, "targets"),
        targets({"TARGETS", "STRING", "UTF8_STRING", "image/png", "text/html"},
                "fetch UTF8_STRING"),
        got("hi", "fetch text/html"), got("<b>hi</b>", "fetch image/png"),
        failed("saves report")},
       {{plain, "hi"}, {html, "<b>hi</b>"}},
       false,
       true},
      {"the preferred target of each form",
       {owner(Owner::kOther, "targets"),
        targets({"TEXT", "application/rtf", "text/plain;charset=utf-8", "text/rtf"},
                "fetch text/plain;charset=utf-8"),
        got("a", "fetch text/rtf"), got("{\\rtf1 a}", "saves report")},
       {{plain, "a"}, {platform::kRTF, "{\\rtf1 a}"}},
       false,
       true},
      {"a password manager's secret, its mark read first",
       {owner(Owner::kOther, "targets"),
        targets({"UTF8_STRING", "x-kde-passwordManagerHint"}, "fetch x-kde-passwordManagerHint"),
        got("secret", "fetch UTF8_STRING"), got("hunter2", "saves report")},
       {{plain, "hunter2"}},
       true,
       false},
      {"a mark that is no secret",
       {owner(Owner::kOther, "targets"),
        targets({"x-kde-passwordManagerHint", "UTF8_STRING"}, "fetch x-kde-passwordManagerHint"),
        got("public", "fetch UTF8_STRING"), got("plain", "saves report")},
       {{plain, "plain"}},
       false,
       true},
      {"a mark that cannot be read counts as a secret",
       {owner(Owner::kOther, "targets"),
        targets({"UTF8_STRING", "x-kde-passwordManagerHint"}, "fetch x-kde-passwordManagerHint"),
        failed("fetch UTF8_STRING"), got("hunter2", "saves report")},
       {{plain, "hunter2"}},
       true,
       false},
      {"text offered only as text/plain",
       {owner(Owner::kOther, "targets"), targets({"TARGETS", "text/plain"}, "fetch text/plain"),
        got("plain", "saves report")},
       {{plain, "plain"}},
       false,
       true},
      {"a JPEG alone, under its own type",
       {owner(Owner::kOther, "targets"), targets({"image/jpeg"}, "fetch image/jpeg"),
        got("jpeg bytes", "saves report")},
       {{"image/jpeg", "jpeg bytes"}},
       false,
       true},
      {"of several pictures only the preferred one",
       {owner(Owner::kOther, "targets"),
        targets({"image/bmp", "image/jpeg", "image/tiff", "image/png"}, "fetch image/png"),
        got("png bytes", "saves report")},
       {{platform::kPNG, "png bytes"}},
       false,
       true},
      {"a mark of secrets offered as a target",
       {owner(Owner::kOther, "targets"),
        targets({"UTF8_STRING", "org.nspasteboard.ConcealedType"}, "fetch UTF8_STRING"),
        got("hunter2", "saves report")},
       {{plain, "hunter2"}},
       true,
       false},
      {"a mark of secrets wins over a hint that says public",
       {owner(Owner::kOther, "targets"),
        targets({"com.agilebits.onepassword", "x-kde-passwordManagerHint", "UTF8_STRING"},
                "fetch x-kde-passwordManagerHint"),
        got("public", "fetch UTF8_STRING"), got("hunter2", "saves report")},
       {{plain, "hunter2"}},
       true,
       false},
      {"GNOME's copied files alone become a URI list",
       {owner(Owner::kOther, "targets"),
        targets({"x-special/gnome-copied-files"}, "fetch x-special/gnome-copied-files"),
        got("copy\nfile:///a\nfile:///b%20c", "saves report")},
       {{platform::kURIList, "file:///a\r\nfile:///b%20c\r\n"}},
       false,
       true},
      {"nothing readable is an empty copy",
       {owner(Owner::kOther, "targets"), targets({"TARGETS", "application/x-other"}, "saves report")},
       {},
       false,
       false},
      {"files travel as their URI list",
       {owner(Owner::kOther, "targets"),
        targets({"text/uri-list", "x-special/gnome-copied-files"}, "fetch text/uri-list"),
        got("file:///a\r\n", "saves report")},
       {{platform::kURIList, "file:///a\r\n"}},
       false,
       true},
      {"answers for an earlier owner change nothing",
       {owner(Owner::kOther, "targets"), owner(Owner::kOther, "targets"),
        targets({"UTF8_STRING"}, "", -1), targets({"UTF8_STRING"}, "fetch UTF8_STRING"),
        got("old", "", -1), late("", -1), got("new", "saves report")},
       {{plain, "new"}},
       false,
       true},
      {"an owner too late loses its copy",
       {owner(Owner::kOther, "targets"), targets({"UTF8_STRING"}, "fetch UTF8_STRING"),
        late("late saves"), got("too late", "", -1), late("", -1)},
       {},
       false,
       false},
      {"our own write is reported as ours and never read",
       {owner(Owner::kOther, "targets"), wrote("mine", "saves"),
        targets({"UTF8_STRING"}, "", -1), owner(Owner::kOurs, "ours")},
       {{plain, "mine"}},
       false,
       true},
      {"an owner that left ends a read",
       {owner(Owner::kOther, "targets"), targets({"UTF8_STRING"}, "fetch UTF8_STRING"),
        owner(Owner::kNone, "saves look"), got("gone", "", -1)},
       {},
       false,
       false},
  };
  // A fresh State per case, so generations start at 0 and no snapshot carries over from one case
  // to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State state;
    // Each step is checked as it runs, so a failing case reports the index of the first step whose
    // Next differs.
    for (size_t i = 0; i < c.steps.size(); i++)
      EXPECT_EQ(said(run(&state, c.steps[i])), c.steps[i].want) << "step " << i;
    EXPECT_EQ(state.snapshot.forms, c.forms);
    EXPECT_EQ(state.snapshot.concealed, c.concealed);
    // No case ends with a read still open, so no request to save may be left waiting.
    EXPECT_FALSE(saveWaits(state));
    EXPECT_EQ(saves(state), c.saves);
  }
}

TEST(Selection, ARequestToSaveWaitsForTheRead) {
  State state;
  ownerChanged(&state, Owner::kOther);
  // From the owner change until the last fetch a save request has to wait; the fetch that
  // completes the read releases it and asks for saves and report in the same step.
  EXPECT_TRUE(saveWaits(state));
  targetsOffered(&state, state.generation, {"UTF8_STRING"});
  EXPECT_TRUE(saveWaits(state));
  EXPECT_EQ(said(fetched(&state, state.generation, true, "kept")), "saves report");
  EXPECT_FALSE(saveWaits(state));
  EXPECT_TRUE(saves(state));
}

TEST(Selection, TheLastCopyIsOfferedAgainWhenItsOwnerLeft) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool due;  // at the generation the owner left, looked at after the steps
  } cases[] = {
      {"a copy read whole",
       {owner(Owner::kOther, "targets"), targets({"UTF8_STRING"}, "fetch UTF8_STRING"),
        got("x", "saves report"), owner(Owner::kNone, "saves look")},
       true},
      {"our own write", {wrote("mine", "saves"), owner(Owner::kNone, "saves look")}, true},
      {"a secret",
       {owner(Owner::kOther, "targets"),
        targets({"x-kde-passwordManagerHint", "UTF8_STRING"}, "fetch x-kde-passwordManagerHint"),
        got("secret", "fetch UTF8_STRING"), got("pw", "saves report"),
        owner(Owner::kNone, "saves look")},
       false},
      {"nothing ever read", {owner(Owner::kNone, "saves look")}, false},
      {"an owner that left before it answered: the copy before it",
       {wrote("earlier", "saves"), owner(Owner::kOther, "targets"),
        owner(Owner::kNone, "saves look")},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State state;
    for (size_t i = 0; i < c.steps.size(); i++)
      EXPECT_EQ(said(run(&state, c.steps[i])), c.steps[i].want) << "step " << i;
    // The generation current right after the owner left, the one the glue would ask takeOverDue
    // about.
    uint64_t left = state.generation;
    // Due only for a copy that is non-empty and not concealed: a read completed whole, our own
    // write, or the earlier copy kept when the next owner left before answering.
    EXPECT_EQ(takeOverDue(state, left), c.due);
    // Someone took the clipboard in the meantime.
    ownerChanged(&state, Owner::kOther);
    // The new owner moved the generation on, so the look scheduled at left is stale and never due,
    // whatever the copy holds.
    EXPECT_FALSE(takeOverDue(state, left));
  }
}

TEST(Selection, ServesEveryTargetOfEachForm) {
  Content content;
  content.forms[platform::kPlainText] = "words";
  content.forms[platform::kHTML] = "<i>words</i>";
  // GNOME's form of this list drops the # comment line, starts with "copy", separates URIs with
  // bare newlines and has no trailing one.
  content.forms[platform::kURIList] = "# files\r\nfile:///a\r\nfile:///b%20c\r\n";
  // Plain text comes out under five targets with UTF8_STRING first, then HTML, then the URI list
  // followed by GNOME's copied-files form made from it; a form the content lacks adds no target.
  EXPECT_EQ(targetsServed(content),
            (std::vector<std::string>{"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                      "STRING", "TEXT",
                                      "text/html", "text/uri-list",
                                      "x-special/gnome-copied-files"}));
  struct Case {
    std::string target;
    bool served;
    std::string bytes;
  } cases[] = {
      {"UTF8_STRING", true, "words"},
      {"STRING", true, "words"},
      {"text/plain;charset=utf-8", true, "words"},
      {"text/plain", true, "words"},
      {"text/html", true, "<i>words</i>"},
      {"text/uri-list", true, "# files\r\nfile:///a\r\nfile:///b%20c\r\n"},
      {"x-special/gnome-copied-files", true, "copy\nfile:///a\nfile:///b%20c"},
      {"image/png", false, ""},
      {"text/rtf", false, ""},
      {"TARGETS", false, ""},
  };
  for (const Case& c : cases) {
    std::string bytes;
    // For a target that is not served the test expects bytes to stay empty: image/png and text/rtf
    // have no form here, and TARGETS is not among the served targets.
    EXPECT_EQ(serve(content, c.target, &bytes), c.served) << c.target;
    EXPECT_EQ(bytes, c.bytes) << c.target;
  }
  EXPECT_TRUE(targetsServed(Content()).empty());
  // A picture read in another form than PNG is served in that form.
  Content jpeg;
  jpeg.forms["image/jpeg"] = "jpeg bytes";
  // A picture is served under its own MIME type, here image/jpeg, with no PNG target added.
  EXPECT_EQ(targetsServed(jpeg), std::vector<std::string>{"image/jpeg"});
  // STRING and TEXT count as text targets just as UTF8_STRING does, while
  // text/plain;charset=utf-8, text/html and image/png do not.
  for (const char* text : {"UTF8_STRING", "STRING", "TEXT"}) EXPECT_TRUE(textTarget(text)) << text;
  for (const char* raw : {"text/plain;charset=utf-8", "text/html", "image/png"})
    EXPECT_FALSE(textTarget(raw)) << raw;
}


TEST(Selection, APrimarySelectionSettles) {
  struct Case {
    const char* name;
    bool heldSince, heldNow;
    unsigned quietMs;
    bool settled;
  };
  // A held button keeps the selection unsettled however long it is quiet, and its release settles
  // it at once with zero quiet time; with no button the quiet time must reach kSettleMs, so
  // kSettleMs - 1 is still changing.
  const Case cases[] = {
      {"still dragging", true, true, 2000, false},
      {"button released", true, false, 0, true},
      {"no button, still changing", false, false, kSettleMs - 1, false},
      {"no button, quiet long enough", false, false, kSettleMs, true},
      {"a button pressed since", false, true, kSettleMs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(settled(c.heldSince, c.heldNow, c.quietMs), c.settled);
  }
}

}  // namespace
}  // namespace selection
