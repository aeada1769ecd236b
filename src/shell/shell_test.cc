// The native half over the simulated backend. This program defines the
// core's entry points itself, so it sees exactly what the native half sends.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge.h"
#include "shell/platform.h"
#include "shell/sim/sim.h"

namespace {

// One recorded goClip call. Each field is copied from the call's arguments, and onMain says
// whether the native half made the call on the main thread. The png, rtf and html fields hold the
// exact bytes, taken by the given length.
struct Clip {
  int32_t kind = 0;
  std::string text, png;
  int32_t width = 0, height = 0;
  std::string rtf, html, files, appName, appBundle;
  int32_t mark = 0;
  bool onMain = false;
};

// Guards clips, menuPicks, hotkeyPresses and readies. The go* callbacks run on whatever thread the
// native half calls them from, while the test body reads the records from its own thread.
std::mutex recordLock;
std::vector<Clip> clips;
std::vector<int32_t> menuPicks, hotkeyPresses;
int readies = 0;

// A length of zero or less gives an empty string without reading p, so a null pointer with length
// 0 is accepted.
std::string bytes(const void* p, int32_t n) {
  return n > 0 ? std::string(static_cast<const char*>(p), n) : std::string();
}

}  // namespace

extern "C" {
// Counts calls; the launch test expects exactly one after SetUp.
void goReady(void) {
  std::lock_guard<std::mutex> l(recordLock);
  readies++;
}
// Kept in arrival order, so a test can compare the whole sequence of picks.
void goMenu(int32_t tag) {
  std::lock_guard<std::mutex> l(recordLock);
  menuPicks.push_back(tag);
}
// Hot key ids in arrival order; the double-tap detector also reports through here.
void goHotkey(int32_t id) {
  std::lock_guard<std::mutex> l(recordLock);
  hotkeyPresses.push_back(id);
}
// text, files, appName and appBundle are turned into std::string, so the caller must pass non-null
// pointers for them. The binary forms go through bytes() and may be null when their length is
// zero.
void goClip(int32_t kind, const char* text, const void* png, int32_t pngLen, int32_t width,
            int32_t height, const void* rtf, int32_t rtfLen, const void* html, int32_t htmlLen,
            const char* files, const char* appName, const char* appBundle, int32_t mark) {
  // onMain is evaluated inside the callback, so it records the thread that delivered the clip, not
  // the thread that reads it later.
  Clip c{kind,
         text,
         bytes(png, pngLen),
         width,
         height,
         bytes(rtf, rtfLen),
         bytes(html, htmlLen),
         files,
         appName,
         appBundle,
         mark,
         platform::mainThread().isMainThread()};
  // The lock is taken only after the Clip is built, so it is held just for the push.
  std::lock_guard<std::mutex> l(recordLock);
  clips.push_back(c);
}
}

namespace {

// A picture of w by h pixels in a Leptonica format (IFF_PNG, IFF_TIFF).
std::string picture(int w, int h, int format) {
  // Builds a 32-bit pixmap of w by h, encodes it into a buffer that pixWriteMem allocates, copies
  // the bytes out, and then frees both the buffer and the pixmap. For example, picture(4, 3,
  // IFF_PNG) later comes back with width 4 and height 3.
  PIX* pix = pixCreate(w, h, 32);
  l_uint8* data = nullptr;
  size_t size = 0;
  pixWriteMem(&data, &size, pix, format);
  std::string out(reinterpret_cast<char*>(data), size);
  lept_free(data);
  pixDestroy(&pix);
  return out;
}

// rfind starting at position 0 only tests the prefix, here the start of the PNG signature.
bool isPNG(const std::string& b) { return b.rfind("\x89PNG", 0) == 0; }

// Swapping the vector out makes each call return only the clips recorded since the previous take.
// Unlike takeMenuPicks, it does not drain the main queue.
std::vector<Clip> takeClips() {
  std::lock_guard<std::mutex> l(recordLock);
  std::vector<Clip> taken;
  taken.swap(clips);
  return taken;
}

// Drains the main queue first, so picks the shell has queued on the main thread reach goMenu
// before the list is read.
std::vector<int32_t> takeMenuPicks() {
  sim::drainMainQueue();
  std::lock_guard<std::mutex> l(recordLock);
  std::vector<int32_t> taken;
  taken.swap(menuPicks);
  return taken;
}

// Does not drain the main queue; it returns only the presses already delivered.
std::vector<int32_t> takeHotkeys() {
  std::lock_guard<std::mutex> l(recordLock);
  std::vector<int32_t> taken;
  taken.swap(hotkeyPresses);
  return taken;
}

// Gives each test a fresh simulated desktop, a launched shell, empty records and its own temporary
// directory for input files.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX in place, and dir copies the result before tmpl goes out of
    // scope.
    char tmpl[] = "/tmp/vantory-shell-XXXXXX";
    dir = mkdtemp(tmpl);
    // The order matters. The loop is started, the simulated state is reset, the records are
    // cleared, and only then is the shell launched, so that the launch's own callbacks (such as
    // goReady) land in the cleared records.
    sim::startMainLoop();
    sim::reset();
    {
      // Cleared under the lock because callbacks may still arrive from other threads.
      std::lock_guard<std::mutex> l(recordLock);
      clips.clear();
      menuPicks.clear();
      hotkeyPresses.clear();
      readies = 0;
    }
    sim::launchShell();
    // Lets what the launch queued on the main thread finish before the test body looks at menus or
    // counters.
    sim::drainMainQueue();
  }
  // Drains before removing the directory, so queued work that reads the test's files runs while
  // they still exist.
  void TearDown() override {
    sim::drainMainQueue();
    std::filesystem::remove_all(dir);
  }

  // Writes content byte for byte and returns the full path, which the tests pass to the core as
  // picture, form or file paths.
  std::string file(const std::string& name, const std::string& content) {
    std::string path = dir + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // The unique directory created in SetUp and removed in TearDown.
  std::string dir;
};

// --- The application and the status menu ---

TEST_F(ShellTest, LaunchBuildsTheStatusMenuAndCallsReadyOnce) {
  {
    // Read under the lock, like every other record.
    std::lock_guard<std::mutex> l(recordLock);
    EXPECT_EQ(readies, 1);
  }
  // A separator is recorded as tag -1 with its empty title, so the comparison checks where
  // separators fall as well as the item order.
  std::vector<std::pair<int32_t, std::string>> rows;
  for (const sim::MenuEntry& e : sim::statusMenu()) {
    rows.push_back({e.separator ? -1 : e.tag, e.title});
    if (!e.separator) {
      EXPECT_TRUE(e.key.empty()) << e.title;
    }
  }
  std::vector<std::pair<int32_t, std::string>> want = {{1, "Show clipboard history"},
                                                       {-1, ""},
                                                       {2, "Pause"},
                                                       {3, "Ignore the next copy"},
                                                       {4, "Start collecting for the paste stack"},
                                                       {-1, ""},
                                                       {5, "Settings…"},
                                                       {6, "Request a feature…"},
                                                       {-1, ""},
                                                       {9, "Quit Vantory"}};
  // The status menu has seven tagged items (1 to 6 and 9) in three groups.
  EXPECT_EQ(rows, want);
  EXPECT_EQ(sim::statusSymbol(), "doc.on.clipboard");
  // Until the settings window opens, the app is not regular and has no main menu.
  EXPECT_FALSE(sim::regularApp());
  EXPECT_TRUE(sim::mainMenu().empty());
}

// A reopen reaches the core as a CB_TAG_SETTINGS pick, queued after the two real picks.
// takeMenuPicks drains the queue, so all three arrive in that order.
TEST_F(ShellTest, PicksAndReopenReachTheCore) {
  sim::pick(CB_TAG_PAUSE);
  sim::pick(CB_TAG_QUIT);
  sim::reopen();
  EXPECT_EQ(takeMenuPicks(), (std::vector<int32_t>{CB_TAG_PAUSE, CB_TAG_QUIT, CB_TAG_SETTINGS}));
}

// An unknown tag (77) and a null title must not change the menu. Setting "Resume" again after the
// null makes the final title independent of what the null did.
TEST_F(ShellTest, MenuTitleLandsOnTheTaggedItemAndIconSwitches) {
  cbMenuTitle(CB_TAG_COLLECT, "Stop collecting (0 in the stack, ⌃⌘V pastes the next)");
  cbMenuTitle(CB_TAG_PAUSE, "Resume");
  cbMenuTitle(77, "nothing has this tag");
  cbMenuTitle(CB_TAG_PAUSE, nullptr);
  cbMenuTitle(CB_TAG_PAUSE, "Resume");
  cbIcon(1);
  sim::drainMainQueue();
  std::map<int32_t, std::string> titles;
  for (const sim::MenuEntry& e : sim::statusMenu())
    if (!e.separator) titles[e.tag] = e.title;
  // Still seven titled items, so the unknown tag added nothing.
  EXPECT_EQ(titles.size(), 7u);
  EXPECT_EQ(titles[CB_TAG_PAUSE], "Resume");
  EXPECT_EQ(titles[CB_TAG_COLLECT], "Stop collecting (0 in the stack, ⌃⌘V pastes the next)");
  EXPECT_EQ(titles[CB_TAG_PANEL], "Show clipboard history");
  // cbIcon(1) switches the status symbol; cbIcon(0) restores the default one below.
  EXPECT_EQ(sim::statusSymbol(), "pause.circle");
  EXPECT_EQ(sim::icon(), 1);
  cbIcon(0);
  sim::drainMainQueue();
  EXPECT_EQ(sim::statusSymbol(), "doc.on.clipboard");
}

// cbAlert(nullptr) is recorded as an empty message. cbQuit only takes effect once the main queue
// has run.
TEST_F(ShellTest, QuitAlertAndOpenURL) {
  // On the main thread the alert is shown before the call returns; from
  // elsewhere it is queued.
  platform::sync([] {
    cbAlert("on the main thread");
    EXPECT_EQ(sim::alerts(), std::vector<std::string>{"on the main thread"});
  });
  std::thread([] {
    cbAlert(nullptr);
    cbOpenURL("mailto:a@b.c?subject=x");
  }).join();
  sim::drainMainQueue();
  EXPECT_EQ(sim::alerts(), (std::vector<std::string>{"on the main thread", ""}));
  EXPECT_EQ(sim::openedURLs(), std::vector<std::string>{"mailto:a@b.c?subject=x"});
  EXPECT_FALSE(sim::quitRequested());
  cbQuit();
  sim::drainMainQueue();
  EXPECT_TRUE(sim::quitRequested());
}

// --- Reading the pasteboard ---

TEST_F(ShellTest, OnlyNewContentOfOthersIsCaptured) {
  // What was there before the start is not captured.
  sim::reset();
  // Content placed before launchShell is the baseline and must not become a clip, even after a
  // tick.
  sim::copy({{sim::kPlainText, "before"}});
  sim::launchShell();
  sim::tick();
  EXPECT_TRUE(takeClips().empty());

  // The first tick captures "hello"; the second sees no change and adds nothing, hence exactly one
  // clip.
  sim::copy({{sim::kPlainText, "hello"}});
  sim::tick();
  sim::tick();  // no change since
  ASSERT_EQ(takeClips().size(), 1u);

  // Our own write is never captured, in every kind.
  std::string png = file("p.png", picture(3, 2, IFF_PNG));
  // Each write runs on another thread and is joined, then a tick runs. None of the three kinds may
  // come back as a clip.
  for (int32_t kind : {CB_WRITE_TEXT, CB_WRITE_PICTURE, CB_WRITE_FILES}) {
    std::thread([&] { cbWrite(kind, "mine", png.c_str(), "", "", png.c_str()); }).join();
    sim::tick();
  }
  EXPECT_TRUE(takeClips().empty());
  // A foreign copy after our own writes is still captured, so skipping our writes does not swallow
  // later changes.
  sim::copy({{sim::kPlainText, "theirs"}});
  sim::tick();
  auto after = takeClips();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].text, "theirs");
}

// A clip carries the RTF and HTML forms beside the plain text, plus the front application's name
// and bundle, and is delivered on the main thread.
TEST_F(ShellTest, TextClipCarriesItsFormsAndSource) {
  sim::setFrontApp("Notes", "com.example.notes");
  sim::copy({{sim::kPlainText, "hi"},
             {sim::kRTF, "{\\rtf1 hi}"},
             {sim::kHTML, "<b>hi</b>"}});
  sim::tick();
  auto got = takeClips();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, CB_CLIP_TEXT);
  EXPECT_EQ(got[0].text, "hi");
  EXPECT_EQ(got[0].rtf, "{\\rtf1 hi}");
  EXPECT_EQ(got[0].html, "<b>hi</b>");
  EXPECT_EQ(got[0].appName, "Notes");
  EXPECT_EQ(got[0].appBundle, "com.example.notes");
  EXPECT_EQ(got[0].mark, CB_MARK_NONE);
  EXPECT_TRUE(got[0].onMain);
}

// The table says which clips one copy yields and with which marks. When both text and a picture
// are present, the text clip comes first and the picture clip second.
TEST_F(ShellTest, ContentClipsAndTheirMarks) {
  const std::string png = picture(4, 3, IFF_PNG);
  const std::string tiff = picture(5, 6, IFF_TIFF);
  // "<table" is 6 bytes, so big + "<table" is exactly 4 MiB (4194304 bytes) and gets no table
  // mark, while big.substr(1) + "<table" is one byte shorter and does. The table tag only counts
  // in HTML under 4 MiB.
  const std::string big(4 * 1024 * 1024 - 6, 'x');
  struct Want {
    int32_t kind, mark;
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> data;
    std::string bundle;
    std::vector<Want> clips;
  };
  // Short names for the three most used type identifiers in the table below.
  const std::string t = sim::kPlainText, h = sim::kHTML, p = sim::kPNG;
  // Kinds are 0 for text and 1 for picture. Marks: 1 follows the concealed, password-manager and
  // transient types. 2 marks the picture of a copy from a spreadsheet source, or one whose HTML
  // contains a lowercase "<table". Writer, plain web HTML and "<TABLE>" in capitals get 0.
  // Concealment beats the spreadsheet mark. Empty text yields no text clip, and RTF alone yields
  // no clip.
  const Case cases[] = {
      {"concealed text", {{t, "secret"}, {"org.nspasteboard.ConcealedType", ""}}, "", {{0, 1}}},
      {"one password marker", {{t, "secret"}, {"com.agilebits.onepassword", ""}}, "", {{0, 1}}},
      {"spreadsheet cells",
       {{t, "a\tb"}, {h, "<p>a</p>"}, {p, png}},
       "com.microsoft.Excel",
       {{0, 0}, {1, 2}}},
      {"office by prefix", {{t, "a"}, {p, png}}, "org.libreoffice.script", {{0, 0}, {1, 2}}},
      {"calc on Linux", {{t, "a"}, {p, png}}, "libreoffice-calc", {{0, 0}, {1, 2}}},
      {"gnumeric by class", {{t, "a"}, {p, png}}, "gnumeric", {{0, 0}, {1, 2}}},
      {"gnumeric as a flatpak", {{t, "a"}, {p, png}}, "org.gnome.Gnumeric", {{0, 0}, {1, 2}}},
      {"a writer is no spreadsheet", {{t, "a"}, {p, png}}, "libreoffice-writer", {{0, 0}, {1, 0}}},
      {"web page without a table",
       {{t, "a"}, {h, "<img src=x>"}, {p, png}},
       "com.example",
       {{0, 0}, {1, 0}}},
      {"html table", {{t, "a"}, {h, "<table><tr>"}, {p, png}}, "", {{0, 0}, {1, 2}}},
      {"table tag in capitals", {{t, "a"}, {h, "<TABLE><TR>"}, {p, png}}, "", {{0, 0}, {1, 0}}},
      {"table just within 4 MiB",
       {{t, "a"}, {h, big.substr(1) + "<table"}, {p, png}},
       "",
       {{0, 0}, {1, 2}}},
      {"html of 4 MiB", {{t, "a"}, {h, big + "<table"}, {p, png}}, "", {{0, 0}, {1, 0}}},
      {"table without a picture", {{t, "a"}, {h, "<table>"}}, "", {{0, 0}}},
      {"concealed cells",
       {{t, "a"}, {p, png}, {"org.nspasteboard.TransientType", ""}},
       "com.apple.iWork.Numbers",
       {{0, 1}, {1, 1}}},
      {"picture alone", {{p, png}}, "com.microsoft.Excel", {{1, 0}}},
      {"empty text", {{t, ""}, {p, png}}, "com.microsoft.Excel", {{1, 0}}},
      {"tiff only", {{"public.tiff", tiff}}, "", {{1, 0}}},
      {"rtf alone", {{sim::kRTF, "{\\rtf1 x}"}}, "", {}},
  };
  // SCOPED_TRACE names the case in any failure, since one loop checks them all.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::setFrontApp("App", c.bundle);
    sim::copy(c.data);
    sim::tick();
    auto got = takeClips();
    ASSERT_EQ(got.size(), c.clips.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].kind, c.clips[i].kind) << i;
      EXPECT_EQ(got[i].mark, c.clips[i].mark) << i;
      // A picture clip carries PNG bytes and none of the text forms; a text clip carries no PNG.
      if (got[i].kind == CB_CLIP_PICTURE) {
        EXPECT_TRUE(isPNG(got[i].png));
        EXPECT_TRUE(got[i].text.empty() && got[i].rtf.empty() && got[i].html.empty());
      } else {
        EXPECT_TRUE(got[i].png.empty());
      }
    }
  }
  // The picture's size is that of its decoded bitmap; TIFF arrives as PNG.
  sim::copy({{"public.tiff", tiff}});
  sim::tick();
  auto got = takeClips();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].width, 5);
  EXPECT_EQ(got[0].height, 6);
  // PNG input is passed through byte for byte, and its size, 4 by 3, comes from the decoded
  // bitmap.
  sim::copy({{p, png}});
  sim::tick();
  got = takeClips();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].png, png);
  EXPECT_EQ(got[0].width, 4);
  EXPECT_EQ(got[0].height, 3);
}

// A single file with a picture extension (in any case) whose content decodes becomes a picture
// clip. Two files, undecodable content, another extension or a missing file all give a files clip.
// SHOT.JPG holds PNG bytes, so the decision rests on the content once the extension passes.
TEST_F(ShellTest, CopiedFiles) {
  const std::string png = picture(7, 2, IFF_PNG);
  std::string one = file("one.png", png), two = file("two.png", png);
  std::string capitals = file("SHOT.JPG", png);
  std::string fake = file("fake.png", "not a picture");
  std::string doc = file("notes.txt", png);
  struct Case {
    const char* name;
    std::vector<std::string> files;
    int32_t kind;
  };
  const Case cases[] = {
      {"one picture file", {one}, CB_CLIP_PICTURE},
      {"extension in capitals", {capitals}, CB_CLIP_PICTURE},
      {"two picture files", {one, two}, CB_CLIP_FILES},
      {"not a picture inside", {fake}, CB_CLIP_FILES},
      {"no picture extension", {doc}, CB_CLIP_FILES},
      {"missing picture file", {dir + "/gone.png"}, CB_CLIP_FILES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // File URLs win over any text that came along.
    sim::copy({{sim::kPlainText, "name"}, {"org.nspasteboard.ConcealedType", ""}}, c.files);
    sim::tick();
    auto got = takeClips();
    ASSERT_EQ(got.size(), 1u);
    std::string joined;
    // The expected list joins the paths with newlines, e.g. {one, two} gives one's path, a
    // newline, then two's path, with no trailing newline.
    for (const std::string& f : c.files) joined += (joined.empty() ? "" : "\n") + f;
    EXPECT_EQ(got[0].kind, c.kind);
    EXPECT_EQ(got[0].files, joined);
    EXPECT_EQ(got[0].mark, CB_MARK_CONCEALED);
    EXPECT_TRUE(got[0].text.empty());
    if (c.kind == CB_CLIP_PICTURE) {
      EXPECT_TRUE(isPNG(got[0].png));
      // The picture clip's size is the file's decoded 7 by 2, and the files field still lists the
      // path.
      EXPECT_EQ(got[0].width, 7);
      EXPECT_EQ(got[0].height, 2);
    } else {
      EXPECT_TRUE(got[0].png.empty());
      EXPECT_EQ(got[0].width, 0);
    }
  }
}

// --- Writing the pasteboard ---

TEST_F(ShellTest, WritesPutEachKindOnThePasteboard) {
  // These files are the inputs a write can point to; gone.txt is never created and stands for a
  // missing path.
  std::string rtf = file("a.rtf", "{\\rtf1 x}"), html = file("a.html", "<i>x</i>");
  std::string png = file("p.png", picture(2, 2, IFF_PNG));
  std::string other = file("other.txt", "x");
  std::string gone = dir + "/gone.txt";
  struct Case {
    const char* name;
    int32_t kind;
    std::string text, image, rtf, html, files;
    // The names come from a std::map, so they are in sorted order.
    std::vector<std::string> types;  // in the order of their names
    std::vector<std::string> fileURLs;
  };
  const std::string t = sim::kPlainText;
  // Kinds are 0 text, 1 picture and 2 files. A text write always puts plain text, even when empty,
  // and adds the RTF or HTML form only from a file that exists. A picture write puts PNG data plus
  // the existing files, skipping blank lines and missing paths. A files write ignores text and
  // image and keeps folders. When nothing valid is left, the board ends up empty.
  const Case cases[] = {
      {"text with both forms", 0, "x", "", rtf, html, "", {sim::kHTML, sim::kRTF, t}, {}},
      {"plain text only", 0, "x", "", "", "", "", {t}, {}},
      {"empty text is still written", 0, "", "", "", "", "", {t}, {}},
      {"missing form files", 0, "x", "", gone, gone, "", {t}, {}},
      {"picture with files",
       1,
       "",
       png,
       "",
       "",
       png + "\n\n" + gone + "\n" + other,
       {sim::kPNG},
       {png, other}},
      {"files, a folder among them", 2, "x", png, "", "", other + "\n" + dir, {}, {other, dir}},
      {"nothing left to write", 1, "", gone, "", "", gone, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stale data and a stale file are put on the board first, so an empty expectation proves the
    // write cleared them.
    sim::copy({{"stale", "x"}}, {other});
    // The board is read right after the join without draining, so a cbWrite from another thread
    // has finished writing by the time it returns.
    std::thread([&] {
      cbWrite(c.kind, c.text.c_str(), c.image.c_str(), c.rtf.c_str(), c.html.c_str(),
              c.files.c_str());
    }).join();
    std::map<std::string, std::string> board = sim::pasteboard();
    std::vector<std::string> types;
    for (const auto& [type, b] : board) types.push_back(type);
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(sim::pasteboardFiles(), c.fileURLs);
    // For text writes, plain text equals the given text exactly, including the empty case.
    if (c.kind == 0) {
      EXPECT_EQ(board[t], c.text);
    }
  }
  // Text forms are the files' bytes; the request is recorded as asked.
  std::thread([&] { cbWrite(0, "x", "", rtf.c_str(), html.c_str(), ""); }).join();
  EXPECT_EQ(sim::pasteboard()[sim::kRTF], "{\\rtf1 x}");
  EXPECT_EQ(sim::pasteboard()[sim::kHTML], "<i>x</i>");
  auto asked = sim::writes();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.back().rtfPath, rtf);
  EXPECT_EQ(asked.back().htmlPath, html);
}

// --- The panel and the settings window ---

TEST_F(ShellTest, PanelFrameFollowsThePointersScreen) {
  // Two screens, each given as a frame and a visible frame: the main one at the origin, and a
  // second to its right that reaches below it.
  const std::vector<platform::Screen> two = {{{0, 0, 1440, 900}, {0, 80, 1440, 795}},
                                             {{1440, -200, 1920, 1080}, {1440, -200, 1920, 1055}}};
  struct Case {
    const char* name;
    std::vector<platform::Screen> screens;
    platform::Point pointer;
    int32_t height;
    platform::Rect frame;
  };
  // The panel sits 12 points inside the visible frame of the screen under the pointer, at its left
  // and bottom, 24 points narrower. For example, visible {0, 80, 1440, 795} gives {12, 92, 1416,
  // 330}. A point belongs to a screen from its left edge up to, but not including, its right edge,
  // and from just above its bottom edge up to and including its top edge. When several screens
  // hold the point, the last wins; when none does, the first is used. A visible height of 300 caps
  // a requested 450 at 260.
  const Case cases[] = {
      {"main screen", two, {100, 100}, 330, {12, 92, 1416, 330}},
      {"second screen", two, {2000, 0}, 450, {1452, -188, 1896, 450}},
      {"left edge belongs to the screen", two, {1440, 10}, 250, {1452, -188, 1896, 250}},
      {"right edge does not", two, {3360, 10}, 250, {12, 92, 1416, 250}},
      {"top edge belongs to the screen", two, {2000, 880}, 250, {1452, -188, 1896, 250}},
      {"bottom edge does not", two, {2000, -200}, 250, {12, 92, 1416, 250}},
      {"top row of a screen above the main one",
       {two[0], {{0, 900, 1440, 900}, {0, 900, 1440, 875}}},
       {100, 1800},
       250,
       {12, 912, 1416, 250}},
      {"where two screens meet, the lower one's top edge",
       {two[0], {{0, 900, 1440, 900}, {0, 900, 1440, 875}}},
       {100, 900},
       250,
       {12, 92, 1416, 250}},
      {"mirrored screens: the last wins",
       {two[0], {two[0].frame, {0, 0, 1000, 500}}},
       {5, 5},
       450,
       {12, 12, 976, 450}},
      {"pointer on no screen", two, {-50, -50}, 250, {12, 92, 1416, 250}},
      {"low screen", {{{0, 0, 800, 325}, {0, 25, 800, 300}}}, {5, 5}, 450, {12, 37, 776, 260}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::setScreens(c.screens);
    sim::movePointer(c.pointer);
    // The panel is shown and then the queue drained, so the frame is read after the main thread
    // placed it.
    cbPanelShow("http://x/?view=panel", "script", c.height);
    sim::drainMainQueue();
    platform::Rect f = sim::panel().frame;
    EXPECT_EQ(f.x, c.frame.x);
    EXPECT_EQ(f.y, c.frame.y);
    EXPECT_EQ(f.width, c.frame.width);
    EXPECT_EQ(f.height, c.frame.height);
  }
}

TEST_F(ShellTest, PanelLoadsOnceThenRunsScripts) {
  // Before the panel exists, hide and refresh do nothing and create no panel.
  EXPECT_EQ(cbPanelVisible(), 0);
  cbPanelHide();  // before the panel exists: nothing
  cbPanelRefresh();
  sim::drainMainQueue();
  EXPECT_FALSE(sim::panel().exists);

  // The first show loads the URL and runs no script.
  cbPanelShow("http://x/?view=panel&board=A+b", "window.cbOpen && cbOpen(\"A b\")", 330);
  sim::drainMainQueue();
  sim::WindowState p = sim::panel();
  EXPECT_EQ(p.url, "http://x/?view=panel&board=A+b");
  EXPECT_TRUE(p.scripts.empty());
  EXPECT_TRUE(p.visible && p.key && p.webViewFocused);
  // These check the panel's window setup: level 25, a non-activating style, no opacity and
  // collection 257.
  EXPECT_EQ(p.look.level, 25);
  EXPECT_EQ(p.look.style, sim::kStyleNonactivatingPanel);
  EXPECT_FALSE(p.look.opaque);
  EXPECT_EQ(p.look.collection, 257u);
  EXPECT_EQ(cbPanelVisible(), 1);
  EXPECT_EQ(cbPanelKey(), 1);

  // Once loaded, later shows keep the first URL and only run scripts. Here a refresh script and
  // the show's own script run, in call order.
  cbPanelRefresh();
  cbPanelShow("http://x/?view=panel&board=B", "window.cbOpen && cbOpen(\"B\")", 330);
  sim::drainMainQueue();
  p = sim::panel();
  EXPECT_EQ(p.url, "http://x/?view=panel&board=A+b");
  EXPECT_EQ(p.scripts, (std::vector<std::string>{"window.cbRefresh && cbRefresh()",
                                                 "window.cbOpen && cbOpen(\"B\")"}));

  // Hidden from another thread, the panel reads as not visible and not key straight after the
  // join, without a drain.
  std::thread([] { cbPanelHide(); }).join();
  EXPECT_EQ(cbPanelVisible(), 0);
  EXPECT_EQ(cbPanelKey(), 0);
  EXPECT_EQ(sim::panelHides(), 1);
  // A refresh while hidden is dropped, so the count stays at the one from before.
  cbPanelRefresh();  // hidden: no refresh
  sim::drainMainQueue();
  EXPECT_EQ(sim::panelRefreshes(), 1);
}

TEST_F(ShellTest, APanelStillOpeningCountsAsShownSoASecondPressHidesIt) {
  // The main thread is busy while the panel is asked for.
  std::promise<void> busy;
  std::shared_future<void> done = busy.get_future().share();
  // The posted task blocks the main thread until set_value, so cbPanelShow is still queued when
  // cbPanelVisible is asked.
  platform::mainThread().post([done] { done.wait(); });
  cbPanelShow("http://x/", "s", 330);
  // A show that is queued but has not yet run already reports the panel as visible.
  EXPECT_EQ(cbPanelVisible(), 1);
  busy.set_value();
  // The hide that follows must win once both have run, leaving the panel hidden.
  std::thread([] { cbPanelHide(); }).join();
  sim::drainMainQueue();
  EXPECT_FALSE(sim::panel().visible);
  EXPECT_EQ(cbPanelVisible(), 0);
}

// Losing the keyboard reaches the core as a CB_TAG_HIDE pick rather than hiding the panel
// directly.
TEST_F(ShellTest, PanelHidesThroughTheCoreWhenItLosesTheKeyboard) {
  cbPanelShow("http://x/", "s", 330);
  sim::drainMainQueue();
  sim::setPanelKey(false);
  EXPECT_EQ(takeMenuPicks(), std::vector<int32_t>{CB_TAG_HIDE});
  EXPECT_EQ(cbPanelKey(), 0);
  sim::setPanelKey(true);
  EXPECT_EQ(cbPanelKey(), 1);
  // Another window taking the keyboard has the same effect.
  cbShowWindow("http://x/?view=settings");
  EXPECT_EQ(takeMenuPicks(), std::vector<int32_t>{CB_TAG_HIDE});
}

// Opening settings makes the app regular and installs a main menu with an app menu and an Edit
// menu. Closing the window makes the app non-regular again.
TEST_F(ShellTest, SettingsWindow) {
  cbShowWindow("http://x/?view=settings");
  sim::drainMainQueue();
  sim::WindowState w = sim::settingsWindow();
  EXPECT_EQ(w.url, "http://x/?view=settings");
  EXPECT_EQ(w.look.title, "Vantory");
  EXPECT_EQ(w.look.style, 15u);
  EXPECT_FALSE(w.look.releasedWhenClosed);
  EXPECT_EQ(w.look.minWidth, 780);
  EXPECT_EQ(w.look.minHeight, 540);
  EXPECT_EQ(w.autosaveName, "VYRMainWindow");
  EXPECT_EQ(w.frame.width, 940);
  EXPECT_EQ(w.frame.height, 680);
  EXPECT_EQ(w.frame.x, 250);  // centred on the default screen
  EXPECT_TRUE(w.visible && w.key);
  EXPECT_TRUE(sim::regularApp());
  std::vector<sim::MenuEntry> menu = sim::mainMenu();
  std::vector<std::string> top, edit;
  for (const sim::MenuEntry& e : menu) top.push_back(e.title);
  // The first top-level item has an empty title, and the Edit menu follows it.
  ASSERT_EQ(top, (std::vector<std::string>{"", "Edit"}));
  // Both submenus are flattened into title/key pairs so their order and key equivalents are
  // checked together.
  for (const sim::MenuEntry& e : menu[0].submenu) edit.push_back(e.title + "/" + e.key);
  for (const sim::MenuEntry& e : menu[1].submenu) edit.push_back(e.title + "/" + e.key);
  EXPECT_EQ(edit, (std::vector<std::string>{"Hide Vantory/h", "Close Window/w", "Cut/x", "Copy/c",
                                            "Paste/v", "Select All/a"}));

  // A later show with another URL makes the same window visible again without reloading it, so the
  // URL stays the first one.
  sim::closeSettingsWindow();
  EXPECT_FALSE(sim::regularApp());
  EXPECT_FALSE(sim::settingsWindow().visible);
  cbShowWindow("http://other/");
  sim::drainMainQueue();
  w = sim::settingsWindow();
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(w.url, "http://x/?view=settings");
  EXPECT_TRUE(sim::regularApp());
}

// --- Hot keys and the keyboard ---

TEST_F(ShellTest, HotkeyTable) {
  // 49 with control is refused by the simulated system.
  sim::refuseHotkey(49, CB_MOD_CONTROL);
  struct Step {
    int32_t id, key, mods, result;
  };
  // Ids 1 to 7 have slots; 16 does not. A negative key removes the id's registration, and removing
  // a slot never registered succeeds. A failed registration still drops the id's old key, and a
  // combination another id holds is refused.
  const Step steps[] = {
      {1, 50, 0, 1},
      {2, 9, CB_MOD_CONTROL | CB_MOD_COMMAND, 1},
      {3, 18, CB_MOD_CONTROL | CB_MOD_OPTION, 1},
      {5, -1, 0, 1},                               // a slot never registered: removing is fine
      {1, 49, CB_MOD_CONTROL, 0},                  // refused: the old key is gone too
      {4, 9, CB_MOD_CONTROL | CB_MOD_COMMAND, 0},  // taken by id 2
      {6, 8, CB_MOD_SHIFT | CB_MOD_OPTION, 1},
      {6, -2, 0, 1},
      {16, 1, CB_MOD_COMMAND, 0},  // no slot for this id
  };
  for (const Step& s : steps) EXPECT_EQ(cbHotkey(s.id, s.key, s.mods), s.result) << s.id;
  std::map<int32_t, sim::Hotkey> table = sim::hotkeys();
  // Only ids 2 and 3 are left. The mods read back as the mask, so control with command is 9 and
  // control with option is 12.
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[2].key, 9);
  EXPECT_EQ(table[2].mods, 9);
  EXPECT_EQ(table[3].key, 18);
  EXPECT_EQ(table[3].mods, 12);
  EXPECT_EQ(table[3].signature, 0x5659524Cu);  // "VYRL"

  // A registration from a task waits for the main thread; presses reach the
  // core with their id.
  int32_t result = 0;
  // The join makes result readable at once, so cbHotkey from another thread waits for the main
  // thread to register.
  std::thread([&] { result = cbHotkey(7, 96, CB_MOD_SHIFT | CB_MOD_OPTION); }).join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(sim::hotkeys()[7].mods, 6);
  sim::pressHotKey(96, CB_MOD_SHIFT | CB_MOD_OPTION);
  sim::pressHotKey(18, CB_MOD_CONTROL | CB_MOD_OPTION);
  // Key 50 was id 1's until its failed re-registration, so this press yields nothing. The two
  // other presses arrive in press order as 7 and 3.
  sim::pressHotKey(50, 0);  // no longer registered
  EXPECT_EQ(takeHotkeys(), (std::vector<int32_t>{7, 3}));
}

TEST_F(ShellTest, DoubleTap) {
  using sim::EventType;
  const uint64_t cmd = sim::kFlagCommand, opt = sim::kFlagOption,
                 shift = sim::kFlagShift, ctrl = sim::kFlagControl;
  // One step: a modifier change (flags at time t), a key press, or a key
  // press that only the system's counters see.
  struct Ev {
    char what;  // 'f' flags changed, 'k' key down, 'c' counted unseen, 'm' left click
    uint64_t flags;
    double t;
  };
  struct Case {
    const char* name;
    int32_t armed;
    std::vector<Ev> events;
    int fired;
  };
  // A double tap is a press, release and press of only the armed modifier. It fails when the first
  // press is held 0.3 s, or when the gap before the second press is 0.4 s; a 0.2 s gap fires. Caps
  // lock is ignored. A key press, a left click, an unseen counted key, or an extra modifier in
  // between cancels it. In the "two taps" case, the press at 1.1 s starts a fresh attempt that
  // fires again at 1.3 s.
  const Case cases[] = {
      {"quick double tap", CB_MOD_COMMAND, {{'f', cmd, 0}, {'f', 0, 0.1}, {'f', cmd, 0.3}}, 1},
      {"caps lock is ignored",
       CB_MOD_COMMAND,
       {{'f', cmd | sim::kFlagCapsLock, 0},
        {'f', sim::kFlagCapsLock, 0.1},
        {'f', cmd | sim::kFlagCapsLock, 0.2}},
       1},
      {"held too long", CB_MOD_COMMAND, {{'f', cmd, 0}, {'f', 0, 0.3}, {'f', cmd, 0.4}}, 0},
      {"second press too late", CB_MOD_COMMAND, {{'f', cmd, 0}, {'f', 0, 0.1}, {'f', cmd, 0.5}}, 0},
      {"key press between",
       CB_MOD_COMMAND,
       {{'f', cmd, 0}, {'k', cmd, 0.05}, {'f', 0, 0.1}, {'f', cmd, 0.2}},
       0},
      {"click between",
       CB_MOD_COMMAND,
       {{'f', cmd, 0}, {'f', 0, 0.1}, {'m', 0, 0.15}, {'f', cmd, 0.2}},
       0},
      {"key press no monitor saw",
       CB_MOD_COMMAND,
       {{'f', cmd, 0}, {'c', cmd, 0.05}, {'f', 0, 0.1}, {'f', cmd, 0.2}},
       0},
      {"another modifier", CB_MOD_OPTION, {{'f', ctrl, 0}, {'f', 0, 0.1}, {'f', ctrl, 0.2}}, 0},
      {"option with shift resets",
       CB_MOD_OPTION,
       {{'f', opt, 0}, {'f', 0, 0.1}, {'f', opt | shift, 0.2}, {'f', 0, 0.25}, {'f', opt, 0.3}},
       0},
      {"two taps in a row fire twice",
       CB_MOD_SHIFT,
       {{'f', shift, 0},
        {'f', 0, 0.1},
        {'f', shift, 0.2},
        {'f', 0, 1},
        {'f', shift, 1.1},
        {'f', 0, 1.2},
        {'f', shift, 1.3}},
       2},
      {"disarmed", 0, {{'f', cmd, 0}, {'f', 0, 0.1}, {'f', cmd, 0.2}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cbDoubleTap(c.armed);
    for (const Ev& e : c.events) {
      // 'c' only raises the system's key-down counter; no monitor receives an event.
      if (e.what == 'c') {
        sim::countEvent(EventType::kKeyDown);
        continue;
      }
      EventType type = e.what == 'f'   ? EventType::kFlagsChanged
                       : e.what == 'k' ? EventType::kKeyDown
                                       : EventType::kLeftMouseDown;
      sim::sendEvent({type, e.flags, e.t});
    }
    // Each detected double tap reaches the core as one CB_HOTKEY_HISTORY press.
    EXPECT_EQ(takeHotkeys(), std::vector<int32_t>(c.fired, CB_HOTKEY_HISTORY));
    // Disarms after each case so no half-seen tap carries into the next.
    cbDoubleTap(0);
  }
  // Armed from a task, the detector switches on once the main thread ran it.
  std::thread([] { cbDoubleTap(CB_MOD_CONTROL); }).join();
  EXPECT_EQ(sim::doubleTapMods(), CB_MOD_CONTROL);
}

// cbPasteKey posts key 9 down and then up, both with the command flag from the combined session.
// cbTrusted returns the simulated trust and counts a prompt only when asked to prompt.
TEST_F(ShellTest, PasteKeyAndTrust) {
  cbPasteKey();
  auto keys = sim::postedKeys();
  ASSERT_EQ(keys.size(), 2u);
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(keys[i].key, 9);
    EXPECT_EQ(keys[i].down, i == 0);
    EXPECT_EQ(keys[i].flags, sim::kFlagCommand);
    EXPECT_EQ(keys[i].source, sim::EventSource::kCombinedSession);
  }
  EXPECT_EQ(sim::pasteKeys(), 1);
  EXPECT_EQ(cbTrusted(0), 0);
  sim::setTrusted(1);
  EXPECT_EQ(cbTrusted(1), 1);
  EXPECT_EQ(sim::trustedPrompts(), 1);
}

}  // namespace
