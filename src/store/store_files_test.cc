/*
 * Tests how the store saves, reopens and guards its files in a folder the fixture provides. Save
 * writes history.json newest first as compact JSON and stats.json as per-day counts, both mode
 * 0600, through a temporary file that is never left behind. A save that fails keeps the old file
 * and leaves the store due for another save. Opening reads histories of any size, replaces broken
 * UTF-8, and makes the folder and its blobs folder owner-only. RemoveOrphans deletes only blobs
 * that no card names.
 */
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <nlohmann/json.hpp>

#include "store/codec.h"
#include "store/disk.h"
#include "store/test_fixture.h"

namespace store {
namespace {

// Every card, encoded, front first.
std::string all(Store& s) {
  std::string out;
  // An empty query with no pinned filter, no board and limit 0 returns every card, so the encoded
  // string compares every field of every card across a reopen.
  for (const Item& c : s.Search("", false, "", 0).items) appendCard(&out, c);
  return out;
}

TEST_F(StoreTest, SavedFilesAreCompactOrderedAndOwnerOnly) {
  write("stats.json", "{}");
  // Readable by others beforehand, so the 0600 checked below shows that Save sets the mode on a
  // file it replaces.
  chmod(path("stats.json").c_str(), 0644);
  // Note(0) is counted under the day it happens, so this lands on 2025-01-30 as [1,0] and Note(1)
  // below on 2025-01-31 as [0,1].
  now = kNoon - kDay;
  s->Note(0, "");
  now = kNoon;
  Item pic;
  pic.Kind = "image";
  pic.Files = {"/p/shot.png"};
  pic.W = 640;
  pic.H = 480;
  pic.Shot = true;
  pic.App = "Screenshot";
  pic.Sig = Sig("image", "png");
  std::string picId = s->Add({{"png", "png"}}, pic)->ID;
  s->SetOCR(picId, "words");
  s->SetBoard(picId, "Work");
  s->Note(1, picId);
  // Each card gets a later second, so the saved order is plain, then rich, then the picture, as
  // the ts values 1738305914, 913 and 912 show.
  now++;
  Item rich = text("say \"hi\"\n", "Notes", "com.notes");
  rich.Rich = {"rtf", "html"};
  s->Add({{"rtf", "r"}, {"html", "h"}}, rich);
  now++;
  s->Add({}, text("plain"));
  // Save returns an empty string on success and an error text otherwise.
  ASSERT_EQ(s->Save(), "");

  std::string sigPic = Sig("image", "png"), sigRich = Sig("text", "say \"hi\"\n"),
              sigPlain = Sig("text", "plain");
  // No spaces, members in a fixed order, empty fields left out, quotes and newlines escaped, and
  // each id a time stamp plus the first 8 characters of the signature.
  EXPECT_EQ(read("history.json"),
            R"([{"id":"20250131094514-)" + sigPlain.substr(0, 8) +
                R"(","kind":"text","text":"plain","ts":1738305914,"sig":")" + sigPlain + R"("},)" +
                R"({"id":"20250131094513-)" + sigRich.substr(0, 8) +
                R"(","kind":"text","text":"say \"hi\"\n","rich":["rtf","html"],"app":"Notes",)" +
                R"("bundle":"com.notes","ts":1738305913,"sig":")" + sigRich + R"("},)" +
                R"({"id":"20250131094512-)" + sigPic.substr(0, 8) +
                R"(","kind":"image","files":["/p/shot.png"],"w":640,"h":480,"ocr":"words",)" +
                R"("shot":true,"app":"Screenshot","ts":1738305912,"pinned":true,"board":"Work",)" +
                R"("uses":1,"sig":")" + sigPic + R"("}])");
  EXPECT_EQ(read("stats.json"), R"({"2025-01-30":[1,0],"2025-01-31":[0,1]})");
  EXPECT_EQ(mode("history.json"), 0600);
  EXPECT_EQ(mode("stats.json"), 0600);
  EXPECT_FALSE(exists("history.json.tmp"));

  // Read back, the cards and counts are the same.
  std::string before = all(*s);
  Stats stats = s->Stats();
  reopen();
  EXPECT_EQ(all(*s), before);
  EXPECT_EQ(s->Stats().PastedToday, stats.PastedToday);
  EXPECT_EQ(s->Stats().Copied7, stats.Copied7);
  // OCR text and the kind word picture both match after the reload, and the Work board still
  // filters.
  EXPECT_EQ(s->Search("words picture", false, "Work", 0).total, 1);
  // Reading back a file just saved leaves nothing new to write.
  EXPECT_FALSE(changed());
}

// The file is read in place; its size decides whether the reader may look
// past its end.
TEST_F(StoreTest, OpensHistoriesOfAnySize) {
  std::string one = R"({"id":"a","kind":"text","text":"x","ts":1,"sig":"s"})";
  for (size_t size : {size_t{0}, size_t{2}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{8192}}) {
    std::string file;
    // Spaces pad the one card so the file is exactly size bytes, e.g. for 4096 the card plus
    // 4096-2-one.size() spaces between the brackets; size 0 gives an empty file.
    if (size >= 2 + one.size()) file = "[" + one + std::string(size - 2 - one.size(), ' ') + "]";
    else if (size == 2) file = "[]";
    write("history.json", file);
    reopen();
    EXPECT_EQ(s->Count().first, size > 2 ? 1 : 0) << size;
  }
}

// A long file is read a slice at a time; a fault found in a late slice has
// it read again from the start, and no card is kept twice.
TEST_F(StoreTest, LongHistoryDamagedLateHoldsEachCardOnce) {
  std::string file = "[";
  for (int i = 0; i < 3000; i++) {
    if (i > 0) file += ',';
    // Only the last of about 3 MB of cards carries a byte that is not UTF-8.
    std::string text = std::string(1000, 'a' + i % 26) + (i == 2999 ? "\xFF" : "");
    file += R"({"id":"id)" + std::to_string(i) + R"(","kind":"text","text":")" + text + R"(","ts":1})";
  }
  write("history.json", file + "]");
  reopen();
  std::vector<Item> cards = s->Search("", false, "", 0).items;
  ASSERT_EQ(cards.size(), 3000u);
  EXPECT_EQ(cards.front().ID, "id0");
  EXPECT_EQ(cards.back().ID, "id2999");
  // The bad byte comes back as the replacement character, and the 3000 count shows no card was
  // read twice.
  EXPECT_EQ(cards.back().Text, std::string(1000, 'a' + 2999 % 26) + "\xEF\xBF\xBD");
}

TEST_F(StoreTest, NothingChangedWritesNothing) {
  EXPECT_EQ(s->Count().first, 0);
  EXPECT_EQ(s->Save(), "");
  EXPECT_FALSE(exists("history.json"));
  EXPECT_FALSE(exists("stats.json"));
}

TEST_F(StoreTest, FailedSaveKeepsTheOldFileAndIsRetried) {
  // A folder at the temporary path stops the write itself; a folder at history.json stops the
  // rename that would put the new file in place.
  for (const char* obstacle : {"history.json.tmp", "history.json"}) {
    SCOPED_TRACE(obstacle);
    std::filesystem::remove_all(path("history.json"));
    write("history.json", "[]");
    // The card's text is the obstacle's name, so the retry below can be found in the file.
    add(obstacle);
    std::filesystem::remove(path(obstacle));
    // A folder with something inside cannot be replaced by a file or removed as an empty one.
    std::filesystem::create_directories(path(obstacle) + "/inside");
    EXPECT_NE(s->Save(), "");
    if (std::string(obstacle) == "history.json.tmp") {
      EXPECT_EQ(read("history.json"), "[]");
    } else {
      EXPECT_FALSE(exists("history.json.tmp"));
    }
    std::filesystem::remove_all(path(obstacle));
    // Nothing changed since, yet the next save writes the cards.
    EXPECT_EQ(s->Save(), "");
    EXPECT_NE(read("history.json").find(obstacle), std::string::npos);
  }
}

// A history larger than what Save writes at a time is saved whole; when a
// write fails midway (here at the file-size limit), the old file stays and
// no temporary one is left, and the next save writes it all.
TEST_F(StoreTest, LargeSavesAreWholeOrNotAtAll) {
  std::string filler(3000, 'x');
  // 1500 cards of over 3000 bytes make a file above 4 MiB, twice the limit set below.
  for (int i = 0; i < 1500; i++) add(std::to_string(i) + filler);
  ASSERT_EQ(s->Save(), "");
  std::string saved = read("history.json");
  ASSERT_GT(saved.size(), size_t(4) << 20);
  add("one more");
  rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 2 << 20;
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
  // process.
  auto handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string err = s->Save();
  // Limit and handler go back before any check, so a failed expectation cannot leave them set for
  // later tests.
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
  EXPECT_NE(err.find("write"), std::string::npos) << err;
  EXPECT_EQ(read("history.json"), saved);
  EXPECT_FALSE(exists("history.json.tmp"));
  EXPECT_EQ(s->Save(), "");
  reopen();
  // 1500 saved earlier plus the one added after; the retry wrote them all.
  EXPECT_EQ(s->Count().first, 1501);
  EXPECT_EQ(texts().front(), "one more");
}

TEST_F(StoreTest, InvalidUTF8IsSavedReadably) {
  add("a\xFF"
      "b");
  add("after");
  ASSERT_EQ(s->Save(), "");
  // Parsing without exceptions marks bad input as discarded, so this checks the file is valid
  // JSON.
  EXPECT_FALSE(nlohmann::json::parse(read("history.json"), nullptr, false).is_discarded());
  reopen();
  EXPECT_EQ(texts(), (std::vector<std::string>{"after",
                                               "a\xEF\xBF\xBD"
                                               "b"}));
}

TEST_F(StoreTest, OpenMakesTheBlobsFolderOrFails) {
  std::string err;
  // Both missing folder levels are made.
  auto nested = Store::Open(dir + "/a/b", &err);
  ASSERT_TRUE(nested) << err;
  EXPECT_EQ(mode("a/b"), 0700);
  EXPECT_EQ(mode("a/b/blobs"), 0700);

  write("c", "a file");
  err.clear();
  // A file where the data folder should be makes Open fail.
  EXPECT_FALSE(Store::Open(dir + "/c", &err));
  EXPECT_NE(err, "");
  std::filesystem::create_directory(path("d"));
  write("d/blobs", "a file");
  err.clear();
  EXPECT_FALSE(Store::Open(dir + "/d", &err));
  // The error names the blobs path that is not a folder.
  EXPECT_NE(err.find("d/blobs"), std::string::npos) << err;
}

TEST_F(StoreTest, ReplaceFileSwapsWholeContentOrLeavesTheOld) {
  write("settings.json", "old");
  chmod(path("settings.json").c_str(), 0644);
  // The old file was 0644; the new one is written 0600.
  EXPECT_EQ(replaceFile(dir, "settings.json", "new content"), "");
  EXPECT_EQ(read("settings.json"), "new content");
  EXPECT_EQ(mode("settings.json"), 0600);
  EXPECT_FALSE(exists("settings.json.tmp"));

  // A folder in the file's place: the rename fails, nothing is left behind.
  std::filesystem::create_directories(path("stats.json") + "/inside");
  EXPECT_NE(replaceFile(dir, "stats.json", "{}"), "");
  EXPECT_FALSE(exists("stats.json.tmp"));
  // A missing folder fails before any file is made.
  EXPECT_NE(replaceFile(dir + "/missing", "settings.json", "x"), "");
}

TEST_F(StoreTest, FailedCountsAreWrittenAgainByTheNextSave) {
  s->Note(0, "");
  // A folder in place of stats.json makes the counts fail to save.
  std::filesystem::create_directories(path("stats.json") + "/inside");
  EXPECT_NE(s->Save(), "");
  std::filesystem::remove_all(path("stats.json"));
  // Nothing changed since, yet the next save writes the counts.
  EXPECT_EQ(s->Save(), "");
  // Only today's Note(0) is counted, in the first slot.
  EXPECT_EQ(read("stats.json"), R"({"2025-01-31":[1,0]})");
}

TEST_F(StoreTest, MakeOwnerOnlyTightensFilesButNotLinkedOnes) {
  std::string outside = dir + "-outside";
  std::ofstream(outside) << "not ours";
  chmod(outside.c_str(), 0644);
  write("open.json", "{}");
  chmod(path("open.json").c_str(), 0644);
  write("locked.json", "{}");
  // Even a file with no permissions at all ends up 0600.
  chmod(path("locked.json").c_str(), 0);
  ASSERT_EQ(symlink(outside.c_str(), path("link").c_str()), 0);
  // The folder starts open to others so the 0700 below is shown to be set.
  chmod(dir.c_str(), 0755);

  makeOwnerOnly(dir);
  EXPECT_EQ(mode(""), 0700);
  EXPECT_EQ(mode("open.json"), 0600);
  EXPECT_EQ(mode("locked.json"), 0600);
  EXPECT_EQ(mode("blobs"), 0700);
  struct stat st;
  ASSERT_EQ(stat(outside.c_str(), &st), 0);
  // The link's target keeps 0644: the mode change does not go through links.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  std::filesystem::remove(outside);
}

TEST_F(StoreTest, RemoveOrphansKeepsEveryFileACardNames) {
  // The picture card names only its png, the rich card its rtf and html blobs.
  const std::string picId = "20250101000001-aaaaaaaa", richId = "20250101000002-bbbbbbbb";
  write("history.json", R"([{"id":")" + picId + R"(","kind":"image","ts":1,"sig":"a"},)" +
                            R"({"id":")" + richId +
                            R"(","kind":"text","text":"t","rich":["rtf","html"],"ts":2,"sig":"b"}])");
  for (const std::string& name : {picId + ".png", richId + ".rtf", richId + ".html",
                                  // Left by a crash between writing a blob and the save.
                                  std::string("20250101000003-cccccccc.png"),
                                  picId + ".html"})
    write("blobs/" + name, "bytes");
  std::filesystem::create_directory(path("blobs/folder"));

  reopen();
  // Two go: the png no card owns and an html the picture card does not name; the folder inside
  // blobs is left.
  EXPECT_EQ(s->RemoveOrphans(), 2);
  EXPECT_TRUE(exists("blobs/" + picId + ".png"));
  EXPECT_TRUE(exists("blobs/" + richId + ".rtf"));
  EXPECT_TRUE(exists("blobs/" + richId + ".html"));
  EXPECT_FALSE(exists("blobs/20250101000003-cccccccc.png"));
  EXPECT_FALSE(exists("blobs/" + picId + ".html"));
  EXPECT_TRUE(exists("blobs/folder"));
  // A second sweep finds nothing left to remove.
  EXPECT_EQ(s->RemoveOrphans(), 0);
}

}  // namespace
}  // namespace store
