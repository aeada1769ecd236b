/*
 * Checks the login helpers against real files. Each test gets a fresh temporary folder, with HOME
 * and XDG_CONFIG_HOME pointed inside it, so paths are predictable and nothing outside is touched.
 * The tests cover the launch-agent text, the quoting of the Exec line, the choice of config
 * folder, writing and removing the entry, a failed write and the naming of a replaced program.
 */
#include "app/login.h"
#include "app/test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace app {
namespace {

// Points HOME and XDG_CONFIG_HOME at a fresh folder for each test.
class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantory-login-XXXXXX";
    dir = mkdtemp(tmpl);
    keep("HOME");
    // The old values are saved before they are overwritten so that TearDown can put them back.
    keep("XDG_CONFIG_HOME");
    setenv("HOME", (dir + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      // The flag tells an unset variable from one set to empty; only unset ones are removed.
      if (value.second)
        setenv(name.c_str(), value.first.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::filesystem::remove_all(dir);
  }
  void keep(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    saved[name] = {v ? v : "", v != nullptr};
  }

  std::string dir;
  std::map<std::string, std::pair<std::string, bool>> saved;
};

TEST_F(LoginTest, LaunchAgentText) {
  EXPECT_EQ(agentPath(), dir + "/home/Library/LaunchAgents/com.hollisworks.vantoryapp.plist");
  // The ampersand and angle brackets become entities, while the double quotes are left as written.
  EXPECT_EQ(agentPlist("/Applications/A&B <x>.app/Contents/MacOS/Vantory \"1\""),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\"><dict>\n"
            "<key>Label</key><string>com.hollisworks.vantoryapp</string>\n"
            "<key>ProgramArguments</key><array><string>"
            "/Applications/A&amp;B &lt;x&gt;.app/Contents/MacOS/Vantory \"1\""
            "</string><string>--background</string></array>\n"
            "<key>RunAtLoad</key><true/>\n"
            "<key>ProcessType</key><string>Interactive</string>\n"
            "</dict></plist>\n");
}

TEST_F(LoginTest, AutostartEntryQuotesTheProgram) {
  struct Case {
    std::string program, exec;
  };
  const Case cases[] = {
      {"/opt/vantory/vantory", R"x(Exec="/opt/vantory/vantory" --background)x"},
      {"/home/a b/it's;(x)", R"x(Exec="/home/a b/it's;(x)" --background)x"},
      {R"x(/x/"q"$HOME`id`\y%f)x", R"x(Exec="/x/\\"q\\"\\$HOME\\`id\\`\\\\y%%f" --background)x"},
      {"/x/a\nb\tc\rd", R"x(Exec="/x/a\nb\tc\rd" --background)x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(autostartEntry(c.program),
              "[Desktop Entry]\nType=Application\nName=Vantory\n" + c.exec + "\n");
}

TEST_F(LoginTest, AutostartFolder) {
  EXPECT_EQ(autostartPath(), dir + "/config/autostart/vantory.desktop");
  setenv("XDG_CONFIG_HOME", "relative/config", 1);  // not absolute: ignored
  EXPECT_EQ(autostartPath(), dir + "/home/.config/autostart/vantory.desktop");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(autostartPath(), dir + "/home/.config/autostart/vantory.desktop");
}

TEST_F(LoginTest, SwitchingOnAndOffWritesAndRemovesTheEntry) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self);
  ASSERT_GT(n, 0);
  std::string path = autostartPath();

  EXPECT_FALSE(loginItem());
  // Done twice to show that rewriting an existing entry succeeds and still leaves mode 0644.
  for (int i = 0; i < 2; i++) {
    ASSERT_EQ(setLoginItem(true), "");
    EXPECT_TRUE(loginItem());
    EXPECT_EQ(readFile(path), autostartEntry(std::string(self, static_cast<size_t>(n))));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
  }
  // The first entry listed in the autostart folder is the entry itself.
  EXPECT_EQ(std::filesystem::directory_iterator(dir + "/config/autostart")->path(), path);
  // Switching off a second time, with no file left, still reports no error.
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(setLoginItem(false), "");
    EXPECT_FALSE(loginItem());
  }
}

TEST_F(LoginTest, WriteFailureIsReported) {
  // The config folder is a file, so the entry cannot be written.
  std::ofstream(dir + "/config") << "x";
  // Making the folders fails silently, then the open fails with a message that names the entry's
  // path.
  std::string err = setLoginItem(true);
  EXPECT_NE(err, "");
  EXPECT_NE(err.find("vantory.desktop"), std::string::npos);
  EXPECT_FALSE(loginItem());
}

TEST_F(LoginTest, ReplacedProgramIsNamedByItsPathOrRefused) {
  std::string program = dir + "/vantory";
  std::ofstream(program) << "the new program";
  struct Case {
    std::string target, want;  // an empty want: an error
  };
  // An existing path is kept; a deleted one whose path now holds a file gives that path; one with
  // nothing there gives an error; and a missing path without the suffix passes through unchanged.
  const Case cases[] = {
      {program, program},
      {program + " (deleted)", program},
      {dir + "/gone (deleted)", ""},
      {dir + "/x", dir + "/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    std::string err;
    EXPECT_EQ(livePath(c.target, &err), c.want);
    EXPECT_EQ(err.empty(), !c.want.empty()) << err;
  }
  // A file whose own name ends so is that file.
  std::ofstream(dir + "/odd (deleted)") << "x";
  std::string err;
  EXPECT_EQ(livePath(dir + "/odd (deleted)", &err), dir + "/odd (deleted)");
}

}  // namespace
}  // namespace app
