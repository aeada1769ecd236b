/*
 * Drives the paste stack of stack.h against the simulated native half, which records menu titles,
 * pasteboard writes, paste keystrokes and panel refreshes. StackTest's copy adds a text card and
 * runs added, the step that pushes a card while collecting, so copies behave as if they came from
 * the pasteboard. stack and isCollecting read the State under appLock, just as the code under test
 * writes it. menuTitle drains the simulated main queue first so that queued menu updates have
 * landed before the title is read.
 */
#include "app/stack.h"

#include "app/capture.h"
#include "app/core.h"
#include "app/test_support.h"
#include "bridge.h"

namespace app {
namespace {

class StackTest : public CoreTest {
 protected:
  // A copy from the pasteboard: added to the history and run through the
  // after-add steps, which push it while collecting.
  std::string copy(const std::string& text) {
    store::Item card;
    card.Kind = "text";
    card.Text = text;
    card.Sig = store::Sig("text", text);
    auto got = state.history->Add({}, card);
    added(state, got);
    // An empty id stands for an Add that returned no card.
    return got ? got->ID : "";
  }
  std::vector<std::string> stack() {
    std::lock_guard<std::mutex> lock(state.appLock);
    return state.pasteStack;
  }
  bool isCollecting() {
    std::lock_guard<std::mutex> lock(state.appLock);
    return state.collecting;
  }
  static std::string menuTitle() {
    sim::drainMainQueue();
    return sim::menuTitles()[CB_TAG_COLLECT];
  }
  static std::vector<std::string> writtenTexts() {
    std::vector<std::string> texts;
    for (const auto& w : sim::writes()) texts.push_back(w.text);
    return texts;
  }
};

TEST_F(StackTest, ToggleCollectCyclesThroughItsThreeOutcomes) {
  cbPanelShow("http://127.0.0.1:1/", "", 300);
  toggleCollect(state);
  EXPECT_TRUE(isCollecting());
  EXPECT_EQ(menuTitle().rfind("Stop collecting (0 ", 0), 0u) << menuTitle();
  std::string a = copy("A"), b = copy("B");
  EXPECT_EQ(menuTitle().rfind("Stop collecting (2 ", 0), 0u) << menuTitle();

  // toggleCollect's three branches in turn: collecting stops and keeps {a, b}; the next call, not
  // collecting with a non-empty stack, empties it; the one after that starts collecting again.
  toggleCollect(state);  // stops, keeps the stack
  EXPECT_FALSE(isCollecting());
  EXPECT_EQ(stack(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(menuTitle().rfind("Empty the paste stack (2 ", 0), 0u) << menuTitle();
  copy("C");  // not collecting: not pushed
  EXPECT_EQ(stack().size(), 2u);

  toggleCollect(state);  // empties
  EXPECT_FALSE(isCollecting());
  EXPECT_TRUE(stack().empty());
  EXPECT_EQ(menuTitle(), "Start collecting for the paste stack");

  // Draining first lets refreshes still queued count in the baseline, so exactly one more refresh
  // is left for this toggleCollect.
  sim::drainMainQueue();
  int refreshes = sim::panelRefreshes();
  toggleCollect(state);  // starts again
  EXPECT_TRUE(isCollecting());
  sim::drainMainQueue();
  EXPECT_EQ(sim::panelRefreshes(), refreshes + 1);
}

// setTrusted(1) lets the paste keystroke be sent. Copying "A" again returns the same id but pushes
// it a second time, giving {a, b, a}. Each pasteNext takes the front and Notes one use, so a
// reaches 2 uses; the fourth call finds the stack empty and returns before writing.
TEST_F(StackTest, RepeatsArePastedInOrderAndTheFirstPasteEndsCollecting) {
  sim::setTrusted(1);
  toggleCollect(state);
  std::string a = copy("A"), b = copy("B");
  EXPECT_EQ(copy("A"), a);
  EXPECT_EQ(stack(), (std::vector<std::string>{a, b, a}));

  pasteNext(state);
  EXPECT_FALSE(isCollecting());
  EXPECT_EQ(stack(), (std::vector<std::string>{b, a}));
  pasteNext(state);
  pasteNext(state);
  pasteNext(state);  // empty: nothing happens
  EXPECT_EQ(writtenTexts(), (std::vector<std::string>{"A", "B", "A"}));
  EXPECT_EQ(sim::pasteKeys(), 3);
  EXPECT_EQ(sim::panelHides(), 0);
  store::Item card;
  ASSERT_TRUE(state.history->Get(a, &card));
  EXPECT_EQ(card.Uses, 2);
  EXPECT_EQ(menuTitle(), "Start collecting for the paste stack");
}

// stackToggle removes both occurrences of a at once, appends a once, and appends an id the history
// does not hold, since it never asks the store; the "(2 " title counts {a, "never-a-card"}.
TEST_F(StackTest, ToggleOneCardRemovesEveryOccurrenceOrAppendsOnce) {
  toggleCollect(state);
  std::string a = copy("A"), b = copy("B");
  copy("A");
  struct Step {
    std::string id;
    std::vector<std::string> want;
  } steps[] = {
      {a, {b}},
      {a, {b, a}},
      {"never-a-card", {b, a, "never-a-card"}},
      {b, {a, "never-a-card"}},
  };
  for (const auto& s : steps) {
    stackToggle(state, s.id);
    EXPECT_EQ(stack(), s.want) << s.id;
  }
  EXPECT_TRUE(isCollecting());  // toggling cards leaves the flag alone
  EXPECT_EQ(menuTitle().rfind("Stop collecting (2 ", 0), 0u) << menuTitle();

  stackClear(state);
  EXPECT_FALSE(isCollecting());
  EXPECT_TRUE(stack().empty());
  EXPECT_EQ(menuTitle(), "Start collecting for the paste stack");
}

// pasteNext pops a before looking it up; Get fails for the deleted card, so nothing is written,
// noted or pasted, and b is left for the next call.
TEST_F(StackTest, DeletedCardUsesUpItsTurn) {
  sim::setTrusted(1);
  std::string a = copy("A"), b = copy("B");
  stackToggle(state, a);
  stackToggle(state, b);
  ASSERT_TRUE(state.history->Delete(a));
  pasteNext(state);
  EXPECT_TRUE(sim::writes().empty());
  EXPECT_EQ(sim::pasteKeys(), 0);
  EXPECT_EQ(stack(), (std::vector<std::string>{b}));
  pasteNext(state);
  EXPECT_EQ(writtenTexts(), (std::vector<std::string>{"B"}));
  EXPECT_EQ(sim::pasteKeys(), 1);
}

// The pinned card's blanks are written exactly as stored, with its RTF blob path. Without
// setTrusted no paste key is sent, yet the card still leaves the stack.
TEST_F(StackTest, CardIsWrittenAsCopiedEvenUntrusted) {
  store::Item card;
  card.Kind = "text";
  card.Text = "Dear {name} on {date}";
  card.Rich = {"rtf"};
  card.Sig = store::Sig("text", card.Text);
  auto got = state.history->Add({{"rtf", "{\\rtf1 x}"}}, card);
  ASSERT_TRUE(got);
  ASSERT_TRUE(state.history->TogglePin(got->ID));
  stackToggle(state, got->ID);
  pasteNext(state);
  auto writes = sim::writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].kind, CB_WRITE_TEXT);
  EXPECT_EQ(writes[0].text, "Dear {name} on {date}");
  EXPECT_EQ(writes[0].rtfPath, blobPath(state, got->ID, "rtf"));
  EXPECT_EQ(sim::pasteKeys(), 0);
  EXPECT_TRUE(stack().empty());
}

}  // namespace
}  // namespace app
