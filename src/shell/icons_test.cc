#include "shell/icons.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "shell/platform.h"

namespace {

// A main thread that runs work at once, and a workspace that knows the icons
// of two applications and counts what it was asked.
class HereThread : public platform::MainThread {
 public:
  bool isMainThread() override { return true; }
  void post(std::function<void()> work) override { work(); }
  void run() override {}
  void quit() override {}
};

class IconWorkspace : public platform::Workspace {
 public:
  std::map<std::string, int> asked;
  platform::Application frontApplication() override { return {}; }
  std::vector<platform::Screen> screens() override { return {}; }
  bool pointer(platform::Point*) override { return false; }
  void openURL(const std::string&) override {}
  void alert(const std::string&, const std::string&) override {}
  std::string applicationIcon(const std::string& id, int size) override {
    asked[id]++;
    EXPECT_EQ(size, shell::kAppIconSize);
    if (id == "org.gnome.TextEditor" || id == "xterm") return "png of " + id;
    return {};
  }
};

TEST(ApplicationIcon, AskedOnceForPlainDesktopIDsOnly) {
  HereThread main;
  IconWorkspace workspace;
  platform::Backend backend;
  backend.main = &main;
  backend.workspace = &workspace;
  platform::use(backend);

  struct Case {
    std::string id, png;
    bool asked;
  } cases[] = {
      {"org.gnome.TextEditor", "png of org.gnome.TextEditor", true},
      {"xterm", "png of xterm", true},
      {"no-such_app.1", "", true},
      {"", "", false},
      {".hidden", "", false},
      {"../../etc/passwd", "", false},
      {"/usr/share/pixmaps/xterm.png", "", false},
      {"a b", "", false},
      {"xterm\n", "", false},
      {std::string(256, 'a'), "", false},
  };
  for (const Case& c : cases) {
    // Twice: the second answer is the kept one, also when there is no icon.
    EXPECT_EQ(shell::applicationIconPNG(c.id), c.png) << c.id;
    EXPECT_EQ(shell::applicationIconPNG(c.id), c.png) << c.id;
    EXPECT_EQ(workspace.asked[c.id], c.asked ? 1 : 0) << c.id;
  }
}

}  // namespace
