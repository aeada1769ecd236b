/*
 * Tests of the menu actions and the menu's titles, run against the simulated native half. Each
 * test first sets fields of the shared State while holding appLock. It then calls onMenu,
 * refreshMenu or showPanel with the lock released, because these functions take it themselves.
 * Before reading what the simulation recorded (titles, the status symbol, panel shows, opened
 * addresses, a quit), it drains the simulated main queue.
 */
#include "app/menu.h"

#include <fstream>
#include <sstream>

#include "app/core.h"
#include "app/test_support.h"
#include "bridge.h"

namespace app {
namespace {

class MenuTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // A fixed page address, so the expected panel and settings addresses below can be written out
    // in full.
    state.pageAddress = "http://127.0.0.1:4000/?k=key";
  }
};

// The pause title and the symbol follow only Paused: "Resume" and symbol 1 while paused. The stack
// title says "Stop collecting" with the count while collecting, and duplicates are counted
// ({"a","b","a"} gives 3). It says "Empty" with the count when not collecting and the stack is not
// empty, and "Start collecting" otherwise.
TEST_F(MenuTest, TitlesAndSymbolFollowPauseCollectingAndStack) {
  struct Case {
    bool paused, collecting;
    std::vector<std::string> stack;
    std::string pauseTitle, stackTitle;
    int32_t icon;
  };
  const Case cases[] = {
      {false, false, {}, "Pause", "Start collecting for the paste stack", 0},
      {true, false, {}, "Resume", "Start collecting for the paste stack", 1},
      {false, true, {}, "Pause", "Stop collecting (0 in the stack, ⌃⌘V pastes the next)", 0},
      {false, true, {"a", "b", "a"}, "Pause",
       "Stop collecting (3 in the stack, ⌃⌘V pastes the next)", 0},
      {true, false, {"a", "b"}, "Resume", "Empty the paste stack (2 left, ⌃⌘V pastes the next)", 1},
  };
  for (const Case& c : cases) {
    {
      // The scope closes before refreshMenu, which takes appLock on its own.
      std::lock_guard<std::mutex> lock(state.appLock);
      state.settings.Paused = c.paused;
      state.collecting = c.collecting;
      state.pasteStack = c.stack;
    }
    refreshMenu(state);
    // The title and symbol updates are read only after the simulated main queue is drained.
    sim::drainMainQueue();
    auto titles = sim::menuTitles();
    EXPECT_EQ(titles[CB_TAG_PAUSE], c.pauseTitle);
    EXPECT_EQ(titles[CB_TAG_COLLECT], c.stackTitle);
    EXPECT_EQ(sim::icon(), c.icon);
  }
}

// Each show has the next number, in its address and its script.
TEST_F(MenuTest, PanelAddressScriptAndHeight) {
  struct Case {
    std::string size, board, url, script;
    int32_t height;
  };
  const Case cases[] = {
      {"medium", "", "http://127.0.0.1:4000/?k=key&view=panel&board=&open=1",
       "window.cbOpen && cbOpen(\"\", 1)", 330},
      {"small", "My board", "http://127.0.0.1:4000/?k=key&view=panel&board=My+board&open=2",
       "window.cbOpen && cbOpen(\"My board\", 2)", 250},
      {"large", "a&b/é~_.-",
       "http://127.0.0.1:4000/?k=key&view=panel&board=a%26b%2F%C3%A9~_.-&open=3",
       "window.cbOpen && cbOpen(\"a&b/é~_.-\", 3)", 450},
      {"Small", "say \"hi\"\\",
       "http://127.0.0.1:4000/?k=key&view=panel&board=say+%22hi%22%5C&open=4",
       "window.cbOpen && cbOpen(\"say \\\"hi\\\"\\\\\", 4)", 330},
  };
  for (const Case& c : cases) {
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      state.settings.Size = c.size;
    }
    showPanel(state, c.board);
    sim::drainMainQueue();
    // ASSERT stops the case before back() can be called on an empty list.
    ASSERT_FALSE(sim::panelShows().empty());
    auto shown = sim::panelShows().back();
    EXPECT_EQ(shown.url, c.url);
    EXPECT_EQ(shown.script, c.script);
    EXPECT_EQ(shown.height, c.height);
  }
}

// The query holds body then subject, percent-encoded with %20 for spaces and %0A for each line
// feed, after a mailto: address that contains an @.
TEST_F(MenuTest, FeatureRequestMail) {
  onMenu(state, CB_TAG_FEATURE);
  sim::drainMainQueue();
  ASSERT_EQ(sim::openedURLs().size(), 1u);
  std::string url = sim::openedURLs()[0];
  size_t query = url.find('?');
  ASSERT_NE(query, std::string::npos);
  EXPECT_EQ(url.rfind("mailto:", 0), 0u);
  EXPECT_NE(url.substr(0, query).find('@'), std::string::npos);
  EXPECT_EQ(url.substr(query + 1),
            "body=What%20I%20would%20like%20Vantory%20to%20do%3A%0A%0A%0A%0A"
            "%28Vantory%200.5.0%2C%20Mac%29&subject=Vantory%20feature%20request");
}

// The panel tag shows the whole history (board empty, open=1). The ignore tag raises ignoreNext by
// one, and the settings tag opens the settings window.
TEST_F(MenuTest, SimpleTagActions) {
  onMenu(state, CB_TAG_PANEL);
  onMenu(state, CB_TAG_IGNORE);
  onMenu(state, CB_TAG_SETTINGS);
  sim::drainMainQueue();
  EXPECT_EQ(state.ignoreNext.load(), 1);
  ASSERT_EQ(sim::panelShows().size(), 1u);
  EXPECT_EQ(sim::panelShows()[0].url, state.pageAddress + "&view=panel&board=&open=1");
  EXPECT_EQ(sim::windowShows(), std::vector<std::string>{state.pageAddress + "&view=settings"});

  // Hiding is read without a drain, and the panel then reports itself not visible.
  onMenu(state, CB_TAG_HIDE);
  EXPECT_EQ(sim::panelHides(), 1);
  EXPECT_EQ(cbPanelVisible(), 0);

  // Tags without an action do nothing.
  for (int32_t tag : {0, 7, 8, 91, -1}) onMenu(state, tag);
  // The unknown tags added no show, window, address or quit.
  sim::drainMainQueue();
  EXPECT_EQ(sim::panelShows().size(), 1u);
  EXPECT_EQ(sim::windowShows().size(), 1u);
  EXPECT_TRUE(sim::openedURLs().empty());
  EXPECT_FALSE(sim::quitRequested());
}

// Each toggle is checked in the saved settings.json as well as in State, so a toggle that did not
// save would fail.
TEST_F(MenuTest, PauseTwiceSavesEachTimeAndReturnsToRunning) {
  std::string file = state.dataDir + "/settings.json";
  onMenu(state, CB_TAG_PAUSE);
  sim::drainMainQueue();
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    EXPECT_TRUE(state.settings.Paused);
  }
  Settings saved;
  decodeSettings(readFile(file), &saved);
  EXPECT_TRUE(saved.Paused);
  EXPECT_EQ(sim::menuTitles()[CB_TAG_PAUSE], "Resume");
  EXPECT_EQ(sim::icon(), 1);

  onMenu(state, CB_TAG_PAUSE);
  sim::drainMainQueue();
  decodeSettings(readFile(file), &saved);
  EXPECT_FALSE(saved.Paused);
  EXPECT_EQ(sim::menuTitles()[CB_TAG_PAUSE], "Pause");
  EXPECT_EQ(sim::icon(), 0);
}

// The first press starts collecting. The second, with two cards placed in the stack, stops
// collecting and offers to empty the stack. The third empties the stack and returns to the
// starting title.
TEST_F(MenuTest, CollectingItemCyclesThroughItsThreeTitles) {
  onMenu(state, CB_TAG_COLLECT);
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.pasteStack = {"a", "b"};
  }
  onMenu(state, CB_TAG_COLLECT);
  sim::drainMainQueue();
  EXPECT_EQ(sim::menuTitles()[CB_TAG_COLLECT],
            "Empty the paste stack (2 left, ⌃⌘V pastes the next)");
  onMenu(state, CB_TAG_COLLECT);
  sim::drainMainQueue();
  EXPECT_EQ(sim::menuTitles()[CB_TAG_COLLECT], "Start collecting for the paste stack");
  // The lock is held until the test ends, while the stack and the flag are read.
  std::lock_guard<std::mutex> lock(state.appLock);
  EXPECT_TRUE(state.pasteStack.empty());
  EXPECT_FALSE(state.collecting);
}

// The copied text found in history.json after the quit request shows that the save came before the
// quit.
TEST_F(MenuTest, QuitSavesTheHistoryFirst) {
  ASSERT_TRUE(addText("kept at quit"));
  onMenu(state, CB_TAG_QUIT);
  sim::drainMainQueue();
  EXPECT_TRUE(sim::quitRequested());
  EXPECT_NE(readFile(state.dataDir + "/history.json").find("kept at quit"), std::string::npos);
}

// Runs in a process of its own, which it ends.
TEST_F(MenuTest, QuitThatCannotSaveAlertsAndEndsWithStatusOne) {
  // The "threadsafe" style runs the child in a fresh run of the test binary, so background tasks
  // of the parent do not carry over into it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(addText("not saved"));
  // A non-empty directory where the save writes its temporary file makes the open fail with "Is a
  // directory", so the history cannot be saved.
  std::filesystem::create_directories(state.dataDir + "/history.json.tmp/in the way");
  // The alert ("Vantory: ..." from the simulated desktop) comes first.
  EXPECT_EXIT(onMenu(state, CB_TAG_QUIT), testing::ExitedWithCode(1),
              "Vantory: Vantory could not save the history before quitting \\(open .*history.json.tmp: "
              "Is a directory\\), so what was copied since its last save is lost.\n"
              "Vantory could not save the history before quitting");
}

}  // namespace
}  // namespace app
