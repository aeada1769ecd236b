// Opening the store on a data folder that bad luck or a hand has changed: a
// damaged history is kept aside with the pictures it names, one that cannot
// be read stops the start with nothing changed, and no link is followed.
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "store/codec.h"
#include "store/test_fixture.h"

namespace store {
namespace {

namespace fs = std::filesystem;

class OpenTest : public StoreTest {
 protected:
  // Ten picture cards, each with its png blob, saved as the store writes
  // them; ids holds them front first.
  void SetUp() override {
    StoreTest::SetUp();
    for (int i = 0; i < 10; i++) {
      std::string png = "picture " + std::to_string(i);
      Item c;
      c.Kind = "image";
      c.Sig = Sig("image", png);
      now++;
      auto added = s->Add({{"png", png}}, c);
      ASSERT_TRUE(added);
      ids.insert(ids.begin(), added->ID);
    }
    ASSERT_EQ(s->Save(), "");
    saved = read("history.json");
  }

  // The ids of the cards in the store, front first.
  std::vector<std::string> cardIDs() {
    std::vector<std::string> out;
    for (const Item& c : s->Search("", false, "", 0).items) out.push_back(c.ID);
    return out;
  }
  int pictures() {
    int n = 0;
    for (const std::string& id : ids) n += exists("blobs/" + id + ".png") ? 1 : 0;
    return n;
  }
  // Where card i begins in the saved file.
  size_t cardAt(int i) const { return saved.find("{\"id\":\"" + ids[static_cast<size_t>(i)]); }

  std::vector<std::string> ids;
  std::string saved;
};

TEST_F(OpenTest, DamagedHistoryIsKeptAsideWithItsPicturesAndTheRestRecovered) {
  struct Case {
    const char* name;
    std::function<std::string(std::string)> damage;
    std::vector<int> recovered;  // the cards read, by their place in the file
  } cases[] = {
      {"a bad byte near the start", [](std::string f) { return f.replace(2, 1, "\x01"); },
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a card's end broken mid-file",
       [&](std::string f) { return f.replace(cardAt(5) - 2, 1, "]"); },
       {0, 1, 2, 3, 5, 6, 7, 8, 9}},
      {"cut short in a card", [&](std::string f) { return f.substr(0, cardAt(7) + 30); },
       {0, 1, 2, 3, 4, 5, 6}},
      {"an object around the cards", [](std::string f) { return "{\"cards\":" + f + "}"; }, {}},
      {"a member of the wrong type",
       [&](std::string f) {
         size_t at = f.find("\"ts\":", cardAt(3)) + 5;
         f.insert(f.find(',', at), "\"");
         return f.insert(at, "\"");
       },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"a card without its id",
       [&](std::string f) { return f.replace(cardAt(2) + 2, 2, "xd"); },
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"empty", [](std::string) { return std::string(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind("history.damaged-", 0) == 0) fs::remove(entry.path());
    std::string file = c.damage(saved);
    write("history.json", file);
    reopen();

    // Kept aside whole under a name that says so, and said.
    ASSERT_EQ(s->Damaged().rfind("history.damaged-", 0), 0u) << s->Damaged();
    EXPECT_EQ(read(s->Damaged()), file);
    EXPECT_FALSE(exists("history.json"));
    std::vector<std::string> want;
    for (int i : c.recovered) want.push_back(i == 2 && std::string(c.name) == "a card without its id"
                                                 ? ""
                                                 : ids[static_cast<size_t>(i)]);
    EXPECT_EQ(cardIDs(), want);
    // No picture goes while the damaged file is kept.
    EXPECT_EQ(s->RemoveOrphans(), 0);
    EXPECT_EQ(pictures(), 10);

    // The cards read are saved at once to a whole history of their own.
    std::string kept = s->Damaged();
    EXPECT_TRUE(changed());
    reopen();
    EXPECT_EQ(s->Damaged(), "");
    EXPECT_EQ(cardIDs(), want);
    EXPECT_EQ(s->RemoveOrphans(), 0);
    EXPECT_EQ(pictures(), 10);
    // Once the damaged file is gone, so are the pictures no card names.
    fs::remove(path(kept));
    reopen();
    EXPECT_EQ(s->RemoveOrphans(), static_cast<int>(10 - c.recovered.size()) +
                                      (std::string(c.name) == "a card without its id" ? 1 : 0));
    write("history.json", saved);
    for (size_t i = 0; i < ids.size(); i++) write("blobs/" + ids[i] + ".png", "picture");
  }
}

TEST_F(OpenTest, TwoDamagedStartsKeepTwoFiles) {
  write("history.json", "[");
  reopen();
  std::string first = s->Damaged();
  write("history.json", "[");
  reopen();
  EXPECT_NE(s->Damaged(), first);
  EXPECT_TRUE(exists(first));
  EXPECT_TRUE(exists(s->Damaged()));
}

// A history that is there but cannot be read stops the store from opening,
// and nothing in the folder changes: no blobs folder is made, no leftover
// removed, no mode changed, nothing renamed.
TEST_F(StoreTest, HistoryThatCannotBeReadChangesNothing) {
  std::string outside = dir + "-outside";
  fs::create_directories(outside + "/pictures");
  std::ofstream(outside + "/history.json") << "[]";
  std::ofstream(outside + "/pictures/mine.png") << "not Vantory's";
  chmod((outside + "/pictures").c_str(), 0755);
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string says;
  } cases[] = {
      {"a folder", [&] { fs::create_directories(path("history.json/x")); }, "not a file"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(path("history.json").c_str(), 0600), 0); }, "not a file"},
      {"a link", [&] { fs::create_symlink(outside + "/history.json", path("history.json")); },
       "history.json is a link"},
      {"a link for the blobs",
       [&] {
         fs::remove_all(path("blobs"));
         fs::create_directory_symlink(outside + "/pictures", path("blobs"));
       },
       "blobs is a link"},
      {"a link for the counts", [&] { fs::create_symlink(outside + "/history.json", path("stats.json")); },
       "stats.json is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.reset();
    fs::remove_all(dir);
    fs::create_directories(dir);
    chmod(dir.c_str(), 0755);
    write("history.json.tmp", "left by a crash");
    c.make();
    std::string err;
    EXPECT_FALSE(Store::Open(dir, &err));
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_TRUE(exists("history.json.tmp"));
    EXPECT_EQ(mode(""), 0755);
    if (std::string(c.name) != "a link for the blobs") {
      EXPECT_FALSE(exists("blobs"));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  }
  // What the links led to is as it was.
  EXPECT_TRUE(fs::exists(outside + "/pictures/mine.png"));
  struct stat st;
  ASSERT_EQ(stat((outside + "/pictures").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  fs::remove_all(outside);
}

TEST_F(StoreTest, LeftoversOfSavesGoAtOpen) {
  write("history.json.tmp", "cut short");
  write("stats.json.tmp", "cut short");
  fs::create_directories(path("settings.json.tmp"));
  reopen();
  EXPECT_FALSE(exists("history.json.tmp"));
  EXPECT_FALSE(exists("stats.json.tmp"));
  EXPECT_TRUE(exists("settings.json.tmp"));  // not the store's
}

// A link among the blobs is neither served nor followed; the sweep removes
// the link and never what it leads to.
TEST_F(StoreTest, LinksAmongTheBlobsAreNotFollowed) {
  std::string outside = dir + "-outside.png";
  std::ofstream(outside) << "not Vantory's";
  const std::string id = "20250101000000-deadbeef";
  fs::create_symlink(outside, path("blobs/" + id + ".png"));
  EXPECT_EQ(s->OpenBlob(id, "png"), -1);
  write("blobs/20250101000001-cafecafe.png", "a picture");
  int fd = s->OpenBlob("20250101000001-cafecafe", "png");
  EXPECT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(s->OpenBlob("../blobs/20250101000001-cafecafe", "png"), -1);
  EXPECT_EQ(s->RemoveOrphans(), 2);
  EXPECT_FALSE(fs::is_symlink(path("blobs/" + id + ".png")));
  EXPECT_TRUE(fs::exists(outside));
  fs::remove(outside);
}

}  // namespace
}  // namespace store
