#include "app/selections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/capture.h"
#include "app/test_support.h"
#include "bridge.h"

namespace app {
namespace {

TEST(Selections, GrowsFrom) {
  struct Case {
    const char* earlier;
    const char* later;
    int64_t elapsedMs;
    bool grows;
  };
  const Case cases[] = {
      {"hel", "hello", 200, true},              // dragged on to the right
      {"world", "hello world", 200, true},       // dragged on to the left
      {"hello", "hello", 200, false},           // the same selection
      {"hello", "hel", 200, false},             // shrank
      {"lo w", "hello world", 200, false},      // inside, but neither end
      {"hel", "help me", 200, true},
      {"hel", "hello", kGrowWindowMs, true},    // at the end of the window
      {"hel", "hello", kGrowWindowMs + 1, false},
      {"hel", "hello", -1, false},              // a clock gone back
      {"", "hello", 200, false},                // nothing to grow from
      {"héllo", "héllo wörld", 200, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.earlier) + " -> " + c.later);
    EXPECT_EQ(growsFrom(c.earlier, c.later, c.elapsedMs), c.grows);
  }
}

class SelectionTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.KeepSelections = true;
  }
  static Clip selection(const std::string& text, const std::string& bundle = "xterm") {
    Clip c;
    c.kind = CB_CLIP_TEXT;
    c.text = text;
    c.appName = "XTerm";
    c.appBundle = bundle;
    c.mark = CB_MARK_SELECTION;
    return c;
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const store::Item& c : state.history->Search("", false, "", 0).items)
      out.push_back(c.Text);
    return out;
  }
};

TEST_F(SelectionTest, ADragMakesOneCard) {
  for (const char* stretch : {"qu", "quick", "quick brown", "the quick brown", "the quick brown"})
    onClip(state, selection(stretch));
  EXPECT_EQ(texts(), (std::vector<std::string>{"the quick brown"}));
  onClip(state, selection("fox"));  // a new selection elsewhere
  EXPECT_EQ(texts(), (std::vector<std::string>{"fox", "the quick brown"}));
}

TEST_F(SelectionTest, KeptOnlyWhenAskedAndAsCopiesAre) {
  auto keepNone = [this] {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.KeepSelections = false;
  };
  keepNone();
  onClip(state, selection("not asked for"));
  EXPECT_TRUE(texts().empty());

  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.KeepSelections = true;
  }
  Clip secret = selection("hunter2");
  secret.mark = CB_MARK_CONCEALED;
  onClip(state, secret);
  onClip(state, selection("vault", "org.keepassxc.keepassxc"));
  EXPECT_TRUE(texts().empty());

  // Ignoring the next copy holds selections back and waits for a copy.
  state.ignoreNext.store(1);
  onClip(state, selection("held back"));
  EXPECT_TRUE(texts().empty());
  EXPECT_EQ(state.ignoreNext.load(), 1);
}

TEST_F(SelectionTest, GrowingLeavesOthersCards) {
  // A selection that matches an earlier copy brings that card forward; the
  // selection growing from it then adds a card and keeps the copy.
  ASSERT_TRUE(addText("hello"));
  onClip(state, selection("hello"));
  onClip(state, selection("hello world"));
  EXPECT_EQ(texts(), (std::vector<std::string>{"hello world", "hello"}));

  // A card pinned since its selection stays too.
  onClip(state, selection("pin"));
  std::string pinned = state.history->Search("", false, "", 0).items[0].ID;
  ASSERT_TRUE(state.history->TogglePin(pinned));
  onClip(state, selection("pinned"));
  EXPECT_EQ(texts().size(), 4u);
}

}  // namespace
}  // namespace app
