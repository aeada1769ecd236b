/*
 * Tests of pasting cards through the simulated native half. A fixture adds real cards to the
 * history with blobs, optionally with OCR words and a pin. Tests then call writeItem or paste and
 * compare the recorded pasteboard writes, panel hides, paste keystrokes, use counts and the day's
 * paste count. finishPaste is reached through paste, so each successful paste also hides the panel
 * and either sends the paste key or returns a notice.
 */
#include "app/paste.h"

#include <ctime>

#include "app/core.h"
#include "app/test_support.h"
#include "bridge.h"

namespace app {
namespace {

class PasteTest : public CoreTest {
 protected:
  // Adds a card to the history and returns it as stored.
  store::Item add(const std::string& kind, const std::string& text,
                  std::vector<std::string> files = {}, store::Blobs blobs = {}) {
    // Rich lists every blob form except png. The signature content is the text plus each file path
    // followed by a line feed, or the png bytes when there are any. So picture("") and
    // picture("seen words") differ by their "PNG…" bytes.
    store::Item card;
    card.Kind = kind;
    card.Text = text;
    card.Files = files;
    for (const auto& [form, bytes] : blobs)
      if (form != "png") card.Rich.push_back(form);
    std::string content = text;
    for (const std::string& f : files) content += f + "\n";
    if (blobs.count("png")) content = blobs["png"];
    card.Sig = store::Sig(kind, content);
    auto got = state.history->Add(blobs, card);
    EXPECT_TRUE(got);
    return *got;
  }
  store::Item richText(const std::string& text) {
    return add("text", text, {}, {{"rtf", "{\\rtf1 x}"}, {"html", "<b>x</b>"}});
  }
  store::Item picture(const std::string& ocr) {
    // Every picture carries the same file path, which writeItem passes on as its files.
    store::Item card = add("image", "", {"/shots/Screenshot 1.png"}, {{"png", "PNG" + ocr}});
    if (!ocr.empty()) {
      EXPECT_TRUE(state.history->SetOCR(card.ID, ocr));
    }
    // Read again so the returned card carries the OCR words that were just set.
    EXPECT_TRUE(state.history->Get(card.ID, &card));
    return card;
  }
  store::Item pinned(const store::Item& card) {
    // TogglePin flips the pin, so calling pinned on a pinned card unpins it.
    EXPECT_TRUE(state.history->TogglePin(card.ID));
    store::Item now;
    EXPECT_TRUE(state.history->Get(card.ID, &now));
    return now;
  }
  sim::WriteRequest lastWrite() {
    auto all = sim::writes();
    EXPECT_FALSE(all.empty());
    // With no write, a default request is returned: the test fails on the comparison instead of
    // reading past an empty list.
    return all.empty() ? sim::WriteRequest() : all.back();
  }
  static void showPanel() {
    // Shown straight through the bridge, so a later hide by finishPaste can be counted.
    cbPanelShow("http://127.0.0.1:1/", "", 300);
    sim::drainMainQueue();
  }
  void pasteOnSelect(bool on) {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.PasteOnSelect = on;
  }
  static std::string today() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[16];
    // The local date as dd-mm-yyyy, the form {date} takes in the expected texts below.
    std::strftime(buf, sizeof buf, "%d-%m-%Y", &t);
    return buf;
  }
};

void expectWrite(const sim::WriteRequest& got, const sim::WriteRequest& want,
                 const std::string& label) {
  EXPECT_EQ(got.kind, want.kind) << label;
  EXPECT_EQ(got.text, want.text) << label;
  EXPECT_EQ(got.imagePath, want.imagePath) << label;
  EXPECT_EQ(got.rtfPath, want.rtfPath) << label;
  EXPECT_EQ(got.htmlPath, want.htmlPath) << label;
  EXPECT_EQ(got.files, want.files) << label;
}

// Rich text gets its rtf and html blob paths unless the paste is plain. Files are written as
// files, or as their joined paths in plain. A plain picture becomes its OCR text only when it has
// words, and otherwise stays a picture.
TEST_F(PasteTest, WriteItemChoosesTheWriteByKindAndFlag) {
  store::Item rich = richText("hello");
  store::Item files = add("files", "", {"/a/one.txt", "/b/two"});
  store::Item words = picture("seen words");
  store::Item bare = picture("");
  store::Item htmlOnly = add("text", "only html", {}, {{"html", "<i>h</i>"}});
  const std::string shot = "/shots/Screenshot 1.png";
  struct Case {
    std::string label;
    store::Item card;
    bool plain;
    sim::WriteRequest want;
  } cases[] = {
      {"rich text", rich, false,
       {CB_WRITE_TEXT, "hello", "", blobPath(state, rich.ID, "rtf"), blobPath(state, rich.ID, "html"), ""}},
      {"rich text plain", rich, true, {CB_WRITE_TEXT, "hello", "", "", "", ""}},
      {"html only", htmlOnly, false,
       {CB_WRITE_TEXT, "only html", "", "", blobPath(state, htmlOnly.ID, "html"), ""}},
      {"files", files, false, {CB_WRITE_FILES, "", "", "", "", "/a/one.txt\n/b/two"}},
      {"files plain", files, true,
       {CB_WRITE_TEXT, "/a/one.txt\n/b/two", "", "", "", "/a/one.txt\n/b/two"}},
      {"picture", words, false, {CB_WRITE_PICTURE, "", blobPath(state, words.ID, "png"), "", "", shot}},
      {"picture plain with words", words, true, {CB_WRITE_TEXT, "seen words", "", "", "", shot}},
      {"picture plain without words", bare, true,
       {CB_WRITE_PICTURE, "", blobPath(state, bare.ID, "png"), "", "", shot}},
  };
  for (const auto& c : cases) {
    writeItem(state, c.plain, c.card);
    expectWrite(lastWrite(), c.want, c.label);
  }
  // Exactly one write for each case.
  EXPECT_EQ(sim::writes().size(), std::size(cases));
}

TEST_F(PasteTest, TemplatesAlonePasteFilledPlainText) {
  pasteOnSelect(false);
  // Pinned text with blanks is a template. It is always written as plain text, whatever plain is,
  // and rich blobs are ignored.
  store::Item card = pinned(richText("Dear {name}, your order {number} was sent on {date}."));
  struct Case {
    bool plain;
    std::optional<Answers> fill;
    // The answer key "Number" fills {number}. {date} is filled even with no answers, while an
    // unanswered {name} stays as written.
    std::string want;
  } cases[] = {
      {false, Answers{{"name", "Ann"}, {"Number", "42"}},
       "Dear Ann, your order 42 was sent on " + today() + "."},
      {true, std::nullopt, "Dear {name}, your order {number} was sent on " + today() + "."},
  };
  for (const auto& c : cases) {
    Outcome out = paste(state, card.ID, c.plain, c.fill, {});
    EXPECT_EQ(out.err, "");
    expectWrite(lastWrite(), {CB_WRITE_TEXT, c.want, "", "", "", ""}, c.want);
  }

  // Unpinned, the same card is pasted as it was copied, rich formats and all.
  store::Item plainCard = pinned(card);
  EXPECT_EQ(paste(state, plainCard.ID, false, Answers{{"name", "Ann"}}, {}).err, "");
  expectWrite(lastWrite(),
              {CB_WRITE_TEXT, card.Text, "", blobPath(state, card.ID, "rtf"), blobPath(state, card.ID, "html"), ""},
              "unpinned");
  EXPECT_TRUE(state.history->Get(card.ID, &card));
  // Three pastes of the same card, each noted once: two as a template and one unpinned.
  EXPECT_EQ(card.Uses, 3);
}

TEST_F(PasteTest, SeveralCardsJoinIntoOneText) {
  pasteOnSelect(false);
  store::Item text = pinned(add("text", "on {date}: {name}"));
  store::Item bare = picture("");
  store::Item words = picture("read words");
  store::Item files = add("files", "", {"/a/one.txt", "/b/two"});
  // In a joined paste fill is ignored: only {date} is filled, and {name} stays. The picture
  // without words adds no text, "gone-id" is skipped, and the repeated text.ID appears twice.
  Outcome out = paste(state, "ignored", true, Answers{{"name", "x"}},
                      {text.ID, bare.ID, "gone-id", words.ID, files.ID, text.ID});
  EXPECT_EQ(out.err, "");
  EXPECT_EQ(out.notice, "Copied. Press ⌘V to paste.");
  std::string first = "on " + today() + ": {name}";
  expectWrite(lastWrite(),
              {CB_WRITE_TEXT, first + "\nread words\n/a/one.txt\n/b/two\n" + first, "", "", "", ""},
              "joined");
  for (const auto& [card, uses] :
       std::vector<std::pair<store::Item, int>>{{text, 2}, {bare, 1}, {words, 1}, {files, 1}}) {
    store::Item now;
    ASSERT_TRUE(state.history->Get(card.ID, &now));
    EXPECT_EQ(now.Uses, uses) << card.ID;
  }
  // Six ids minus the missing one give five noted pastes.
  EXPECT_EQ(state.history->Stats().PastedToday, 6 - 1);
}

TEST_F(PasteTest, FailuresWriteAndCountNothing) {
  store::Item bare = picture("");
  showPanel();
  struct Case {
    std::string id;
    std::vector<std::string> ids;
    std::string err;
  } cases[] = {
      {"gone-id", {}, "That card is no longer in the history."},
      {"", {"gone-1", "gone-2"}, "Those cards have no text to join."},
  };
  // Both failures return before any write, so the panel is never hidden and no notice is given.
  for (const auto& c : cases) {
    Outcome out = paste(state, c.id, false, std::nullopt, c.ids);
    EXPECT_EQ(out.err, c.err);
    EXPECT_EQ(out.notice, "");
  }
  // A picture without words gives no text either, but it was found and counts.
  EXPECT_EQ(paste(state, "", false, std::nullopt, {bare.ID}).err, "Those cards have no text to join.");
  EXPECT_TRUE(sim::writes().empty());
  EXPECT_EQ(sim::panelHides(), 0);
  // The wordless picture was found, so it was noted even though no text was written.
  EXPECT_EQ(state.history->Stats().PastedToday, 1);
}

TEST_F(PasteTest, SeveralCardsJoinIntoAtMostTheLargestText) {
  pasteOnSelect(false);
  const std::string tooLong = "Together these cards are too long to paste. Choose fewer of them.";
  store::Item half = add("text", std::string(1048575, 'a'));
  store::Item more = add("text", std::string(1048576, 'b'));
  // 1048575 + 1 line feed + 1048576 = 2097152, exactly the limit, which is allowed.
  EXPECT_EQ(paste(state, "", true, std::nullopt, {half.ID, more.ID}).err, "");  // with the line feed: 2 MiB
  EXPECT_EQ(lastWrite().text.size(), 2097152u);
  size_t writes = sim::writes().size();
  int before = state.history->Stats().PastedToday;
  struct Case {
    const char* what;
    std::vector<std::string> ids;
  } cases[] = {
      {"one byte over", {more.ID, more.ID}},
      {"one card repeated", std::vector<std::string>(400, more.ID)},
      {"too many ids", std::vector<std::string>(5001, "gone-id")},
  };
  for (const Case& c : cases) {
    Outcome out = paste(state, "", true, std::nullopt, c.ids);
    EXPECT_EQ(out.err, tooLong) << c.what;
    EXPECT_EQ(out.notice, "") << c.what;
  }
  EXPECT_EQ(sim::writes().size(), writes);
  // Notes are made only after the whole loop succeeds, so no refused paste counts.
  EXPECT_EQ(state.history->Stats().PastedToday, before);
}

// With pasting straight away off, the notice says to press. With it on but keystrokes not allowed,
// the notice asks for permission. Only when both allow is one paste key sent and no notice given.
// The panel is hidden in every case, and the permission check never prompts.
TEST_F(PasteTest, FinishingHidesThePanelThenPastesOrSaysHow) {
  store::Item card = add("text", "x");
  struct Case {
    bool pasteOnSelect;
    int32_t trusted;
    std::string notice;
    int keys;
  } cases[] = {
      {false, 1, "Copied. Press ⌘V to paste.", 0},
      {true, 0, "Copied. To paste by itself, allow Vantory under Accessibility in System Settings.",
       0},
      {true, 1, "", 1},
  };
  for (const auto& c : cases) {
    // Each case starts from clean simulation counters.
    sim::reset();
    showPanel();
    pasteOnSelect(c.pasteOnSelect);
    sim::setTrusted(c.trusted);
    EXPECT_EQ(paste(state, card.ID, false, std::nullopt, {}).notice, c.notice);
    EXPECT_EQ(sim::pasteKeys(), c.keys);
    EXPECT_EQ(sim::trustedPrompts(), 0);
    EXPECT_EQ(sim::panelHides(), 1);
  }
}

}  // namespace
}  // namespace app
