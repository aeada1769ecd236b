// The core's entry points: what runs where, and what goClip copies.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "app/core.h"
#include "app/test_support.h"
#include "bridge.h"
#include "shell/sim/sim.h"

namespace app {
namespace {

// Polls until done() holds; generous, for a loaded machine.
bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; i++) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

// Runs call on a thread of its own and says whether it returned while the
// test holds appLock, which every action used here needs.
bool returnsWhileLocked(const std::function<void()>& call) {
  std::unique_lock<std::mutex> lock(testState().appLock);
  auto returned = std::async(std::launch::async, call);
  bool ok = returned.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  lock.unlock();
  returned.wait();
  return ok;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

char* heap(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

class EntryTest : public CoreTest {
 protected:
  std::vector<store::Item> cards() { return state.history->Search("", false, "", 0).items; }
};

TEST_F(EntryTest, MenuPickReturnsBeforeItsActionRuns) {
  EXPECT_TRUE(returnsWhileLocked([] { goMenu(CB_TAG_PAUSE); }));
  // The menu shows the paused symbol once the action has run to its end.
  EXPECT_TRUE(eventually([] {
    sim::drainMainQueue();
    return sim::icon() == 1;
  }));
  std::lock_guard<std::mutex> lock(state.appLock);
  EXPECT_TRUE(state.settings.Paused);
}

TEST_F(EntryTest, EachHotkeyPressIsATaskOfItsOwn) {
  {
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.Boards = {"Work", "Home"};
  }
  EXPECT_TRUE(returnsWhileLocked([] {
    goHotkey(CB_HOTKEY_BOARD1);
    goHotkey(CB_HOTKEY_BOARD1 + 1);
  }));
  EXPECT_TRUE(eventually([] {
    sim::drainMainQueue();
    return sim::panelShows().size() == 2;
  }));
}

TEST_F(EntryTest, ClipIsCopiedBeforeGoClipReturns) {
  std::string text = "copied text", rtf = "{\\rtf1 copied}", html = "<b>copied</b>";
  char* t = heap(text);
  char* r = heap(rtf);
  char* h = heap(html);
  char* name = heap("Editor");
  char* bundle = heap("com.example.editor");
  goClip(CB_CLIP_TEXT, t, nullptr, 0, 0, 0, r, static_cast<int32_t>(rtf.size()), h,
         static_cast<int32_t>(html.size()), "", name, bundle, CB_MARK_NONE);
  // The native half may reuse and free its buffers once the call returns.
  for (char* p : {t, r, h, name, bundle}) {
    std::memset(p, 'X', std::strlen(p));
    std::free(p);
  }
  std::vector<store::Item> got = cards();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].Text, text);
  EXPECT_EQ(got[0].App, "Editor");
  EXPECT_EQ(got[0].Bundle, "com.example.editor");
  EXPECT_EQ(got[0].Rich, (std::vector<std::string>{"rtf", "html"}));
  EXPECT_EQ(readAll(blobPath(state, got[0].ID, "rtf")), rtf);
  EXPECT_EQ(readAll(blobPath(state, got[0].ID, "html")), html);

  std::string png("\x89PNG\0\x01\x02", 7);  // bytes, not a string: NULs count
  char* p = static_cast<char*>(std::malloc(png.size()));
  std::memcpy(p, png.data(), png.size());
  goClip(CB_CLIP_PICTURE, "", p, static_cast<int32_t>(png.size()), 4, 5, nullptr, 0, nullptr, 0,
         "", "", "", CB_MARK_NONE);
  std::free(p);
  got = cards();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Kind, "image");
  EXPECT_EQ(readAll(blobPath(state, got[0].ID, "png")), png);
}

// What one hand-over leaves: refused ones nothing, the others one card.
struct ClipCase {
  const char* name;
  int32_t kind;
  const char* text;
  const void* png;
  int32_t pngLen;
  const void* rtf;
  int32_t rtfLen;
  const void* html;
  int32_t htmlLen;
  const char* files;
  bool card;
  std::vector<std::string> rich;
};

TEST_F(EntryTest, ClipLengths) {
  const char bytes[] = "some bytes";
  const ClipCase cases[] = {
      // A formatted version that is not there leaves the text card without it.
      {"null rtf with a length", 0, "a", nullptr, 0, nullptr, 5, bytes, 4, "", true, {"html"}},
      {"negative rtf length", 0, "b", nullptr, 0, bytes, -1, bytes, 4, "", true, {"html"}},
      {"negative html length", 0, "c", nullptr, 0, bytes, 4, bytes, INT32_MIN, "", true, {"rtf"}},
      {"null picture with a length", 1, "", nullptr, 10, nullptr, 0, nullptr, 0, "", false, {}},
      {"negative picture length", 1, "", bytes, -3, nullptr, 0, nullptr, 0, "", false, {}},
      {"unknown kind", 9, "d", bytes, 4, nullptr, 0, nullptr, 0, "", false, {}},
      {"length 0 means absent", 0, "e", nullptr, 0, bytes, 0, bytes, 0, "", true, {}},
      {"html only", 0, "f", nullptr, 0, nullptr, 0, bytes, 4, "", true, {"html"}},
      {"files ignore the other buffers", 2, "g", nullptr, -7, nullptr, 99, bytes, -1, "/x",
       true, {}},
      {"null strings are empty", 0, "h", nullptr, 0, nullptr, 0, nullptr, 0, nullptr, true, {}},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    state.history->Clear(true);
    goClip(c.kind, c.text, c.png, c.pngLen, 1, 1, c.rtf, c.rtfLen, c.html, c.htmlLen, c.files,
           nullptr, nullptr, CB_MARK_NONE);
    std::vector<store::Item> got = cards();
    ASSERT_EQ(got.size(), c.card ? 1u : 0u);
    if (c.card) {
      EXPECT_EQ(got[0].Rich, c.rich);
    }
  }
}

}  // namespace
}  // namespace app
