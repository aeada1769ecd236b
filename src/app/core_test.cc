// The data folder: where it is, the one-time move, automation's own folder,
// and the settings file.
#include "app/core.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/instance.h"
#include "app/test_state.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A 32-character test key; the automation test passes only its first 31 characters to show that a
// shorter key leaves the automation folder unused.
const char kKey32[] = "0123456789abcdef0123456789abcdef";

// Reads the whole file as bytes, so the comparisons also see NULs and trailing spaces.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Only the permission bits are returned (0700, for example), or -1 when stat fails, so a missing
// path never matches an expected mode.
int mode(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// A fresh home folder and a clean environment for each test.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array.
    char tmpl[] = "/tmp/vantory-core-XXXXXX";
    dir = mkdtemp(tmpl);
    home = dir + "/home";
    root = home + "/.local/share";
    fs::create_directories(root);
    // HOME points into the temporary folder, so the default data root resolves to root here.
    setenv("HOME", home.c_str(), 1);
    // Each of these variables changes which folder initData picks, so none may leak in from
    // outside or from an earlier test.
    for (const char* name : {"XDG_DATA_HOME", "VYR_TEST_KEY", "VYR_DATA_DIR"}) unsetenv(name);
  }
  void TearDown() override {
    // The state is shared by every test, so its open history is dropped before the folder under it
    // is deleted.
    state.history.reset();
    fs::remove_all(dir);
  }

  std::string dir, home, root;
  // A reference to the one shared State: whatever one test leaves in it is what the next test
  // starts with.
  State& state = testState();
};

TEST_F(DataFolderTest, Root) {
  struct Case {
    const char* name;
    const char* home;
    const char* xdg;
    std::string want;  // empty: an error
  };
  // Only an absolute, non-empty XDG_DATA_HOME replaces HOME's .local/share; with neither usable,
  // dataRoot returns empty and sets err.
  const Case cases[] = {
      {"home", "/h", nullptr, "/h/.local/share"},
      {"XDG data home", "/h", "/x/data", "/x/data"},
      {"relative XDG data home is not used", "/h", "x/data", "/h/.local/share"},
      {"empty XDG data home is not used", "/h", "", "/h/.local/share"},
      {"no home", nullptr, nullptr, ""},
      {"no home but an XDG data home", nullptr, "/x/data", "/x/data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    c.xdg ? setenv("XDG_DATA_HOME", c.xdg, 1) : unsetenv("XDG_DATA_HOME");
    std::string err;
    std::string got = dataRoot(&err);
    EXPECT_EQ(got, c.want);
    // err is set exactly when no root is found.
    EXPECT_EQ(err.empty(), !c.want.empty()) << err;
  }
}

TEST_F(DataFolderTest, MadeOwnerOnlyWithDefaults) {
  ASSERT_EQ(initData(state), "");
  EXPECT_EQ(state.dataDir, root + "/Vantory");
  EXPECT_EQ(mode(state.dataDir), 0700);
  EXPECT_EQ(mode(state.dataDir + "/blobs"), 0700);
  // Comparing the encoded forms makes any field that is not at its default show up as a text
  // difference.
  EXPECT_EQ(encodeSettings(state.settings), encodeSettings(Settings()));
  ASSERT_TRUE(state.history);
}

TEST_F(DataFolderTest, OldFolderMovesIntoPlaceOnce) {
  fs::create_directories(root + "/Quellan");
  writeFile(root + "/Quellan/settings.json", R"({"maxItems": 10})");
  ASSERT_EQ(initData(state), "");
  EXPECT_EQ(state.settings.MaxItems, 10);
  EXPECT_FALSE(fs::exists(root + "/Quellan"));

  // With both present the old one is left alone.
  fs::create_directories(root + "/Quellan");
  writeFile(root + "/Quellan/settings.json", R"({"maxItems": 20})");
  // This start finds Vantory already present, so it keeps maxItems 10 and leaves the old folder
  // and its file untouched.
  ASSERT_EQ(initData(state), "");
  EXPECT_EQ(state.settings.MaxItems, 10);
  EXPECT_TRUE(fs::exists(root + "/Quellan/settings.json"));
}

TEST_F(DataFolderTest, AutomationFolder) {
  std::string own = dir + "/own/data";
  setenv("VYR_DATA_DIR", own.c_str(), 1);
  // With 31 characters the key is not taken, and the default folder is used even though
  // VYR_DATA_DIR is set.
  setenv("VYR_TEST_KEY", std::string(kKey32, 31).c_str(), 1);
  ASSERT_EQ(initData(state), "");
  EXPECT_EQ(state.dataDir, root + "/Vantory");

  // With all 32 characters, VYR_DATA_DIR is used and made owner-only.
  setenv("VYR_TEST_KEY", kKey32, 1);
  ASSERT_EQ(initData(state), "");
  EXPECT_EQ(state.dataDir, own);
  EXPECT_EQ(mode(own), 0700);
  // The automation flag and the key are set by readAutomation, not by initData.
  readAutomation(state);
  EXPECT_TRUE(state.automation);
  EXPECT_EQ(state.testKey, kKey32);
}

TEST_F(DataFolderTest, FolderThatCannotBeMade) {
  writeFile(dir + "/file", "x");
  setenv("VYR_TEST_KEY", kKey32, 1);
  // A path below a regular file cannot be created; the next case names the file itself, which
  // exists but is not a folder.
  setenv("VYR_DATA_DIR", (dir + "/file/data").c_str(), 1);
  EXPECT_NE(initData(state), "");
  setenv("VYR_DATA_DIR", (dir + "/file").c_str(), 1);
  EXPECT_NE(initData(state), "");
  // With HOME gone as well, and VYR_DATA_DIR still unusable, there is no folder left to use.
  unsetenv("HOME");
  EXPECT_NE(initData(state), "");
}

TEST_F(DataFolderTest, SettingsFileThatIsAFolder) {
  fs::create_directories(root + "/Vantory/settings.json");
  ASSERT_EQ(initData(state), "");
  EXPECT_EQ(encodeSettings(state.settings), encodeSettings(Settings()));
  // A folder in place of settings.json still lets the start go on with defaults, but saving
  // reports an error and does not remove the folder.
  EXPECT_NE(saveSettings(state), "");  // cannot be written, and says so
  EXPECT_TRUE(fs::is_directory(state.dataDir + "/settings.json"));
  fs::remove_all(state.dataDir + "/settings.json");
  EXPECT_EQ(saveSettings(state), "");
}

// A history that cannot be read, or a link for a data file, ends the start
// with the reason, and nothing in the folder has changed.
TEST_F(DataFolderTest, WhatCannotBeReadStopsTheStartAndChangesNothing) {
  // outside lies beyond the data folder and is the target of the link cases; the final check shows
  // it was never written.
  std::string folder = root + "/Vantory", outside = dir + "/elsewhere.json";
  writeFile(outside, R"({"maxItems": 3})");
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string says;
  } cases[] = {
      {"a folder for the history", [&] { fs::create_directories(folder + "/history.json"); },
       folder + "/history.json is not a file"},
      {"a link for the settings", [&] { fs::create_symlink(outside, folder + "/settings.json"); },
       folder + "/settings.json is a link"},
      {"a link for the history", [&] { fs::create_symlink(outside, folder + "/history.json"); },
       folder + "/history.json is a link"},
  };
  // Each case rebuilds the folder with loose modes (0755 and 0644), a leftover .tmp file and no
  // blobs, so the checks show whether start-up tightened, removed or created anything before it
  // stopped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.history.reset();
    fs::remove_all(folder);
    fs::create_directories(folder);
    chmod(folder.c_str(), 0755);
    writeFile(folder + "/stats.json", "{}");
    chmod((folder + "/stats.json").c_str(), 0644);
    writeFile(folder + "/settings.json.tmp", "left by a crash");
    c.make();
    std::string err = initData(state);
    // rfind at position 0 checks that err begins with the expected text; more may follow.
    EXPECT_EQ(err.rfind(c.says, 0), 0u) << err;
    EXPECT_FALSE(state.history);
    EXPECT_EQ(mode(folder), 0755);
    EXPECT_EQ(mode(folder + "/stats.json"), 0644);
    EXPECT_TRUE(fs::exists(folder + "/settings.json.tmp"));
    EXPECT_FALSE(fs::exists(folder + "/blobs"));
  }
  EXPECT_EQ(readAll(outside), R"({"maxItems": 3})");
}

TEST_F(DataFolderTest, SavedWholeOwnerOnly) {
  ASSERT_EQ(initData(state), "");
  std::string path = state.dataDir + "/settings.json";
  // A longer file of spaces shows that a save replaces the file whole instead of overwriting its
  // start.
  writeFile(path, std::string(5000, ' '));
  chmod(path.c_str(), 0644);
  state.settings.Paused = true;
  saveSettings(state);
  EXPECT_EQ(readAll(path), encodeSettings(state.settings));
  // The mode ends as 0600 although the old file was 0644.
  EXPECT_EQ(mode(path), 0600);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Holds the data folder's lock as another process would.
int holdLock(const std::string& folder) {
  // Returns a descriptor holding an exclusive flock, or -1 when another holder has it; a failed
  // open also yields -1.
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

TEST_F(DataFolderTest, OneStartPerFolderAndTheSecondTouchesNothing) {
  bool running = false;
  // running tells whether another process already held the folder's lock; this first start takes
  // the lock itself.
  ASSERT_EQ(initData(state, &running), "");
  EXPECT_FALSE(running);
  std::string folder = state.dataDir;
  EXPECT_EQ(holdLock(folder), -1) << "the first start holds the folder";
  // This process gives its lock up; another one takes it.
  ASSERT_TRUE(claimDataDir(dir + "/nowhere"));
  // The lock now belongs to this descriptor, as it would to another running program.
  int other = holdLock(folder);
  ASSERT_GE(other, 0);

  state.history.reset();
  state.settings = Settings();
  writeFile(folder + "/settings.json", R"({"maxItems": 7})");
  // A blob that no card names, which a start that owns the folder deletes.
  writeFile(folder + "/blobs/20250101000000-deadbeef.png", "no card names it");
  chmod((folder + "/settings.json").c_str(), 0644);
  chmod(folder.c_str(), 0755);
  // Nothing is read and nothing changes.
  EXPECT_EQ(initData(state, &running), "");
  // A start that finds the lock taken reports running, opens no history, keeps the default
  // settings and changes no mode or file.
  EXPECT_TRUE(running);
  EXPECT_FALSE(state.history);
  EXPECT_EQ(state.settings.MaxItems, Settings().MaxItems);
  EXPECT_EQ(mode(folder), 0755);
  EXPECT_EQ(mode(folder + "/settings.json"), 0644);
  EXPECT_TRUE(fs::exists(folder + "/blobs/20250101000000-deadbeef.png"));

  // Once the other one has ended, the folder is ours and made tidy.
  close(other);
  // Closing the descriptor frees the flock, so the next start takes it, reads maxItems 7, tightens
  // the modes to 0700 and 0600, and removes the unnamed blob.
  running = false;
  ASSERT_EQ(initData(state, &running), "");
  EXPECT_FALSE(running);
  EXPECT_EQ(state.settings.MaxItems, 7);
  EXPECT_EQ(mode(folder), 0700);
  EXPECT_EQ(mode(folder + "/settings.json"), 0600);
  EXPECT_FALSE(fs::exists(folder + "/blobs/20250101000000-deadbeef.png"));
}

// runPass catches whatever the pass throws, of any type; only the first failure is written to
// stderr, and reported stays set after it.
TEST(LoopPass, AnExceptionEndsOnlyThePassAndIsReportedOnce) {
  bool reported = false;
  int passes = 0;
  testing::internal::CaptureStderr();
  for (int i = 0; i < 3; i++) {
    runPass("test", &reported, [&] {
      passes++;
      throw std::runtime_error("disk on fire");
    });
  }
  // An int is thrown here rather than an exception; it is caught too, and since reported is
  // already set, nothing more is printed.
  runPass("test", &reported, [&] { throw 7; });
  runPass("test", &reported, [&] { passes++; });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The test loop failed (disk on fire) and goes on.\n");
  // The three throwing passes and the final plain one each ran once: 4.
  EXPECT_EQ(passes, 4);
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace app
