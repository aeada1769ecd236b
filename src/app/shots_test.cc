/*
 * Drives the screenshot collection and word reading of shots.h inside a throwaway home folder.
 * ShotsTest points HOME at a folder under the fixture's dir and clears the XDG variables, so only
 * the default folders or a user-dirs.dirs written by a test decide where screenshots are looked
 * for. put writes a file and, unless told otherwise, backdates it so that settled() accepts it on
 * the very first pass. The cases cover the listing order, the XDG lookup, which files become cards
 * and when, the pasteboard write with toClip, and the retry of a failed reading.
 */
#include "app/shots.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/core.h"
#include "app/plat.h"
#include "app/test_support.h"
#include "bridge.h"
#include "shell/testdata/text_picture.h"

namespace app {
namespace {

namespace fs = std::filesystem;

class ShotsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    home = dir + "/home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    // Values inherited from the shell that runs the tests would otherwise win over the home
    // folder, because userDir reads the environment before user-dirs.dirs.
    for (const char* var : {"XDG_DESKTOP_DIR", "XDG_PICTURES_DIR", "XDG_CONFIG_HOME"}) unsetenv(var);
    std::lock_guard<std::mutex> lock(state.appLock);
    state.settings.ReadPictures = false;  // no reading tasks outliving a test
  }

  // Writes a file; settled files were last changed a few seconds ago.
  std::string put(const std::string& relative, const std::string& bytes, bool settled = true) {
    std::string path = home + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    if (settled) settle(path);
    return path;
  }
  // Sets both the access and the modification time to five seconds before now; settled() wants at
  // least 0.4 seconds since the last change, so a backdated file passes without the test having to
  // sleep. Rewriting the file afterwards makes it fresh again.
  static void settle(const std::string& path) {
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 5;
    times[1] = times[0];
    utimensat(AT_FDCWD, path.c_str(), times, 0);
  }
  // The history's cards as an empty search returns them; every check of how many cards a pass made
  // goes through here.
  std::vector<store::Item> cards() { return state.history->Search("", false, "", 100).items; }

  std::string home;
};

// Desktop entries sort bytewise, so ".hidden" (0x2E) comes before "A.png" (0x41) and "b.png"
// (0x62); "sub" is listed as an entry but not entered. Pictures/other.png and Desktop2 lie outside
// every folder. The shelf is listed level by level, and a/b/c/four.png, four levels down, never
// appears.
TEST_F(ShotsTest, ListsTheFoldersInOrder) {
  const std::string shelf =
      "Library/Containers/at.EternalStorms.Yoink/Data/Documents/YoinkPromisedFiles.noIndex";
  for (const char* f : {"Desktop/b.png", "Desktop/.hidden", "Desktop/A.png", "Desktop/sub/deep.png",
                        "Pictures/Screenshots/s.png", "Pictures/other.png", "Desktop2/x.png"})
    put(f, "x");
  for (const char* f : {"z.png", "a/one.png", "a/b/two.png", "a/b/c/four.png", "m/three.png"})
    put(shelf + "/" + f, "x");
  const std::string s = home + "/" + shelf;
  std::vector<std::string> want = {
      home + "/Desktop/.hidden", home + "/Desktop/A.png", home + "/Desktop/b.png",
      home + "/Desktop/sub", home + "/Pictures/Screenshots/s.png",
      s + "/a", s + "/m", s + "/z.png",              // one level deep
      s + "/a/b", s + "/a/one.png", s + "/m/three.png",  // two levels
      s + "/a/b/c", s + "/a/b/two.png",                  // three levels
  };
  EXPECT_EQ(shotFiles(state), want);
}

// Each case starts from an empty home, so a user-dirs.dirs left by one case cannot leak into the
// next. The comment line in the third case does not match the entry pattern and is skipped.
TEST_F(ShotsTest, FindsTheXDGDesktopAndPictures) {
  struct Case {
    std::string name, env, userDirs, want;
  } cases[] = {
      {"default", "", "", "Desktop"},
      {"user-dirs.dirs", "", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Schreibtisch"},
      {"absolute entry", "", "# comment\nXDG_DESKTOP_DIR=\"" + home + "/abs\"\n", "abs"},
      {"environment first", home + "/env", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "env"},
  };
  for (const auto& c : cases) {
    fs::remove_all(home);
    if (!c.env.empty()) setenv("XDG_DESKTOP_DIR", c.env.c_str(), 1);
    else unsetenv("XDG_DESKTOP_DIR");
    if (!c.userDirs.empty())
      put(".config/user-dirs.dirs",
          c.userDirs + "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    put(c.want + "/shot.png", "x");
    put("Bilder/Screenshots/p.png", "x");
    std::vector<std::string> files = shotFiles(state);
    ASSERT_FALSE(files.empty()) << c.name;
    EXPECT_EQ(files[0], home + "/" + c.want + "/shot.png") << c.name;
    // Without user-dirs.dirs the pictures folder falls back to ~/Pictures, which holds nothing, so
    // only the desktop file is found; with it, Bilder/Screenshots adds the second file. The shelf
    // folder does not exist here and adds nothing.
    EXPECT_EQ(files.size(), c.userDirs.empty() ? 1u : 2u) << c.name;
  }
  unsetenv("XDG_DESKTOP_DIR");
}

// The file written first is put in seen before any pass, as screenshotLoop does with the files it
// finds when it starts, so it never becomes a card.
TEST_F(ShotsTest, NewSettledScreenshotsBecomeCardsOnce) {
  std::string picture = testdata::textPicture({"Shot"}, 120, 80);
  put("Desktop/Screenshot 2026-03-05 at 09.00.00.png", picture);  // there before the loop
  std::unordered_set<std::string> seen;
  for (const std::string& path : shotFiles(state)) seen.insert(path);

  std::string fresh = put("Desktop/Screenshot 2026-03-05 at 09.41.07.png", picture, false);
  std::string empty = put("Desktop/Screen Shot empty.png", "");
  std::string broken = put("Desktop/CleanShot broken.png", "no picture in here");
  put("Desktop/notes.txt", "words");
  put("Desktop/holiday.png", picture);
  put("Desktop/Screenshots.png", picture);
  // In this pass the fresh file is too new and the empty file has size zero, so settled() turns
  // both away and they stay out of seen for a later pass. The broken file is settled and matches,
  // but yields no PNG, so it goes into seen and is skipped for good.
  shotPass(state, &seen, false);
  EXPECT_TRUE(cards().empty());
  EXPECT_TRUE(seen.count(broken));  // tried once
  EXPECT_FALSE(seen.count(fresh));
  EXPECT_FALSE(seen.count(empty));

  settle(fresh);
  put("Desktop/Screen Shot empty.png", picture);  // now it has content and has settled
  put("Desktop/CleanShot broken.png", picture);   // never tried again
  // Now the fresh file is settled and the formerly empty one holds the picture and is backdated;
  // both have the same signature, so they merge into one card. The broken file now holds a picture
  // but stays skipped because it is already in seen.
  shotPass(state, &seen, false);
  std::vector<store::Item> got = cards();
  ASSERT_EQ(got.size(), 1u);  // both files hold the same picture: one card
  EXPECT_EQ(got[0].Kind, "image");
  EXPECT_TRUE(got[0].Shot);
  EXPECT_EQ(got[0].App, "Screenshot");
  EXPECT_EQ(got[0].Bundle, "");
  EXPECT_EQ(got[0].W, 120);
  EXPECT_EQ(got[0].H, 80);
  ASSERT_EQ(got[0].Files.size(), 1u);
  EXPECT_TRUE(fs::exists(blobPath(state, got[0].ID, "png")));
  EXPECT_TRUE(sim::writes().empty());

  // Every candidate is now in seen, so a further pass adds nothing.
  shotPass(state, &seen, false);
  EXPECT_EQ(cards().size(), 1u);
  EXPECT_EQ(state.history->Stats().CopiedToday, 2);
}

// The first earlier card has the screenshot's signature, so adding the screenshot merges into it:
// the card takes App "Screenshot" and an empty Bundle. The second earlier card, with another
// signature, stays apart, which keeps the count at two.
TEST_F(ShotsTest, ScreenshotGoesToThePasteboardAndMergesWithTheSamePicture) {
  std::unordered_set<std::string> seen;
  std::string path = put("Desktop/Screenshot one.png", testdata::textPicture({"One"}, 100, 60));
  // The same picture copied earlier from an application.
  Picture png = platPNGFromFile(path);
  store::Item earlier;
  earlier.Kind = "image";
  earlier.App = "Preview";
  earlier.Bundle = "com.apple.Preview";
  earlier.Sig = store::Sig("image", png.png);
  ASSERT_TRUE(state.history->Add({{"png", png.png}}, earlier));
  earlier.Sig = store::Sig("image", "other");
  ASSERT_TRUE(state.history->Add({{"png", "other"}}, earlier));

  shotPass(state, &seen, true);
  std::vector<store::Item> got = cards();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].Sig, store::Sig("image", png.png));
  EXPECT_EQ(got[0].App, "Screenshot");
  EXPECT_EQ(got[0].Bundle, "");
  auto writes = sim::writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].kind, CB_WRITE_PICTURE);
  // With toClip, writeItem writes the merged card as a picture whose file is the card's stored
  // PNG.
  EXPECT_EQ(writes[0].imagePath, blobPath(state, got[0].ID, "png"));
}

TEST_F(ShotsTest, ReadsTheWordsOfAPictureAndRetriesOnce) {
  std::string words = testdata::textPicture({"Quarterly report", "Invoice 4821"});
  store::Item card;
  card.Kind = "image";
  card.Sig = store::Sig("image", words);
  auto got = state.history->Add({{"png", words}}, card);
  ASSERT_TRUE(got);
  readPicture(state, got->ID);
  ASSERT_TRUE(state.history->Get(got->ID, &card));
  EXPECT_EQ(card.OCR, "Quarterly report\nInvoice 4821");
  // A file that cannot be read gives a reading whose first byte is 0x01, the mark on which
  // readPicture retries.
  EXPECT_EQ(readWords(dir + "/missing.png")[0], '\x01');

  // The picture is unreadable at first and readable by the second attempt.
  std::string blank = testdata::textPicture({}), path = blobPath(state, got->ID, "png");
  // The recognised text is cleared so that the later check can only pass if the retry stored it
  // again.
  ASSERT_TRUE(state.history->SetOCR(got->ID, ""));
  std::ofstream(path, std::ios::binary) << "not yet a picture";
  // The first attempt reads the unreadable bytes, gets the 0x01 mark and sleeps 3 seconds; within
  // that time this thread swaps in the real picture through a rename, so the second attempt never
  // sees a half-written file.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ofstream(path + ".part", std::ios::binary) << words;
    fs::rename(path + ".part", path);
  });
  readPicture(state, got->ID);
  later.join();
  ASSERT_TRUE(state.history->Get(got->ID, &card));
  EXPECT_EQ(card.OCR, "Quarterly report\nInvoice 4821");

  // A picture without words records nothing.
  std::ofstream(path, std::ios::binary) << blank;
  // A picture without words gives an empty reading, on which readPicture returns before SetOCR, so
  // "kept" must survive.
  ASSERT_TRUE(state.history->SetOCR(got->ID, "kept"));
  readPicture(state, got->ID);
  ASSERT_TRUE(state.history->Get(got->ID, &card));
  EXPECT_EQ(card.OCR, "kept");
}

}  // namespace
}  // namespace app
