#include "app/capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/core.h"
#include "app/menu.h"
#include "app/test_support.h"
#include "bridge.h"
#include "shell/sim/sim.h"

namespace app {
namespace {

constexpr size_t kLimit = 2097152;

Clip text(std::string t, std::string bundle = "com.example.editor") {
  Clip c;
  c.kind = CB_CLIP_TEXT;
  c.text = std::move(t);
  c.appName = "Editor";
  c.appBundle = std::move(bundle);
  return c;
}

Clip picture(std::string png, std::string file = "", int32_t mark = CB_MARK_NONE) {
  Clip c;
  c.kind = CB_CLIP_PICTURE;
  c.png = std::move(png);
  c.width = 3;
  c.height = 2;
  c.files = std::move(file);
  c.mark = mark;
  return c;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class CaptureTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.ReadPictures = false;  // reading pictures is another test's business
  }
  std::vector<store::Item> cards() { return state.history->Search("", false, "", 0).items; }
};

// A clip handed over with some settings in force, and the cards it leaves.
struct Case {
  const char* name;
  std::function<void()> prepare;
  Clip clip;
  size_t cards;
  std::function<void(const store::Item&)> check;
};

TEST_F(CaptureTest, Rules) {
  auto none = [] {};
  auto paused = [this] { state.settings.Paused = true; };
  auto cellsAsPictures = [this] { state.settings.CellsAsText = false; };
  Clip concealed = text("secret");
  concealed.mark = CB_MARK_CONCEALED;
  Clip files;
  files.kind = CB_CLIP_FILES;
  files.files = "/a/one.txt\n/b/two.txt";
  Clip unknown = text("x");
  unknown.kind = 7;
  Clip rich = text("formatted");
  rich.rtf = "{\\rtf1 formatted}";
  rich.html = std::string(kLimit, 'h');  // at the limit: left out

  const Case cases[] = {
      {"paused", paused, text("hello"), 0, nullptr},
      {"concealed", none, concealed, 0, nullptr},
      {"excluded application", none, text("pw", "com.bitwarden.desktop"), 0, nullptr},
      {"excluded only with the exact letter case", none, text("pw", "com.Bitwarden.desktop"), 1,
       nullptr},
      {"cells while cells are kept as text", none, picture("cells", "", CB_MARK_CELLS), 0,
       nullptr},
      {"cells kept as a picture", cellsAsPictures, picture("cells", "", CB_MARK_CELLS), 1,
       nullptr},
      {"white space only", none, text(" \n\t\u3000 "), 0, nullptr},
      {"unknown kind", none, unknown, 0, nullptr},
      {"leading spaces are kept", none, text("  indented"), 1,
       [](const store::Item& c) {
         EXPECT_EQ(c.Kind, "text");
         EXPECT_EQ(c.Text, "  indented");
         EXPECT_EQ(c.App, "Editor");
         EXPECT_EQ(c.Bundle, "com.example.editor");
         EXPECT_EQ(c.Sig, store::Sig("text", "  indented"));
         EXPECT_TRUE(c.Rich.empty());
       }},
      {"text at the limit", none, text(std::string(kLimit, 'a')), 1, nullptr},
      {"text over the limit", none, text(std::string(kLimit + 1, 'a')), 0, nullptr},
      {"rich forms below the limit only", none, rich, 1,
       [this](const store::Item& c) {
         EXPECT_EQ(c.Rich, (std::vector<std::string>{"rtf"}));
         EXPECT_EQ(readAll(blobPath(state, c.ID, "rtf")), "{\\rtf1 formatted}");
       }},
      {"picture", none, picture("PNGDATA"), 1,
       [this](const store::Item& c) {
         EXPECT_EQ(c.Kind, "image");
         EXPECT_EQ(c.W, 3);
         EXPECT_EQ(c.H, 2);
         EXPECT_EQ(c.Sig, store::Sig("image", "PNGDATA"));
         EXPECT_TRUE(c.Files.empty());
         EXPECT_FALSE(c.Shot);
         EXPECT_EQ(readAll(blobPath(state, c.ID, "png")), "PNGDATA");
       }},
      {"picture without bytes", none, picture("", "/home/u/Screenshot 1.png"), 0, nullptr},
      {"files", none, files, 1,
       [](const store::Item& c) {
         EXPECT_EQ(c.Kind, "files");
         EXPECT_EQ(c.Files, (std::vector<std::string>{"/a/one.txt", "/b/two.txt"}));
         EXPECT_EQ(c.Sig, store::Sig("files", "/a/one.txt\n/b/two.txt"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.history->Clear(true);
    {
      std::lock_guard<std::mutex> lock(state.appLock);
      state.settings = Settings();
      state.settings.ReadPictures = false;
      c.prepare();
    }
    onClip(state, c.clip);
    std::vector<store::Item> got = cards();
    ASSERT_EQ(got.size(), c.cards);
    if (c.check) c.check(got[0]);
  }
}

TEST_F(CaptureTest, ScreenshotNames) {
  const std::pair<const char*, bool> names[] = {
      {"/Users/me/Desktop/Screen Shot at noon.PNG", true},
      {"/x/Screenshot 2025-01-31 at 09.45.12.png", true},
      {"/x/CleanShot 2025.jpeg", true},
      {"/x/capture-1.TIFF", true},
      {"/x/Screenshots.png", false},
      {"/x/holiday.png", false},
      {"/x/Screenshot.gif", false},
      {"/Screenshot dir/photo.png", false},
  };
  for (const auto& [path, shot] : names) {
    SCOPED_TRACE(path);
    state.history->Clear(true);
    onClip(state, picture(std::string("png of ") + path, path));
    std::vector<store::Item> got = cards();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Shot, shot);
    EXPECT_EQ(got[0].Files, (std::vector<std::string>{path}));
  }
}

TEST_F(CaptureTest, IgnoreNextIsUsedByTheFirstCopyThatPassesTheRules) {
  state.ignoreNext.store(1);
  setPaused(state, true);
  onClip(state, text("while paused"));
  EXPECT_EQ(state.ignoreNext.load(), 1);
  setPaused(state, false);
  onClip(state, text("from bitwarden", "com.bitwarden.desktop"));
  EXPECT_EQ(state.ignoreNext.load(), 1);

  onClip(state, text("ignored"));  // the text of a copy that also holds a picture
  onClip(state, picture("the picture"));
  std::vector<store::Item> got = cards();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Kind, "image");
  EXPECT_EQ(state.ignoreNext.load(), 0);
}

// On a Linux desktop the menu marks "Ignore the next copy" until a copy
// uses it; the Mac's menu keeps its title.
TEST_F(CaptureTest, IgnoreNextIsMarkedInTheMenuWhileArmed) {
  for (bool linux : {true, false}) {
    SCOPED_TRACE(linux ? "linux" : "mac");
    state.desktopBackend = linux;
    onMenu(state, CB_TAG_IGNORE);
    sim::drainMainQueue();
    EXPECT_EQ(sim::menuTitles()[CB_TAG_IGNORE],
              linux ? "✓ Ignore the next copy" : "Ignore the next copy");
    onClip(state, text(linux ? "ignored on linux" : "ignored on the mac"));
    sim::drainMainQueue();
    EXPECT_EQ(sim::menuTitles()[CB_TAG_IGNORE], "Ignore the next copy");
  }
  EXPECT_TRUE(cards().empty());
}

TEST_F(CaptureTest, PausingIsSavedAndShownInTheMenu) {
  setPaused(state, true);
  EXPECT_NE(readAll(state.dataDir + "/settings.json").find("\"paused\": true"), std::string::npos);
  sim::drainMainQueue();
  EXPECT_EQ(sim::icon(), 1);
}

TEST_F(CaptureTest, AfterAdd) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.collecting = true;
  }
  cbPanelShow("http://127.0.0.1/", "", 300);
  onClip(state, text("same"));
  onClip(state, text("other"));
  onClip(state, text("same"));  // a repeat moves the card and counts again
  sim::drainMainQueue();

  std::vector<store::Item> got = cards();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Text, "same");
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    EXPECT_EQ(state.pasteStack, (std::vector<std::string>{got[0].ID, got[1].ID, got[0].ID}));
  }
  EXPECT_EQ(state.history->Stats().CopiedToday, 3);
  EXPECT_EQ(sim::panelRefreshes(), 3);
  EXPECT_FALSE(sim::menuTitles().empty());
}

TEST_F(CaptureTest, NothingAddedNothingCounted) {
  added(state, std::nullopt);
  sim::drainMainQueue();
  EXPECT_EQ(state.history->Stats().CopiedToday, 0);
}

}  // namespace
}  // namespace app
