#include <string>
#include <vector>

#include "app/core.h"
#include "app/test_support.h"
#include "server/api.h"
#include "server/reply.h"
#include "server/request.h"
#include "shell/sim/sim.h"

namespace server {
namespace {

class ActionsTest : public app::CoreTest {
 protected:
  void TearDown() override {
    state.desktopBackend = false;
    state.gnomeShortcut = nullptr;
    app::CoreTest::TearDown();
  }
};

// "Give permission…" opens the Mac's Accessibility settings; on Linux the
// keystroke needs no permission and nothing is opened.
TEST_F(ActionsTest, PermissionOpensThePlatformsSettingsPage) {
  struct Case {
    bool desktop;
    std::vector<std::string> opened;
  } cases[] = {
      {false, {"x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}},
      {true, {}},
  };
  for (const Case& c : cases) {
    state.desktopBackend = c.desktop;
    size_t before = sim::openedURLs().size();
    apiRequest req;
    req.What = "permission";
    Reply reply;
    EXPECT_TRUE(doAction(state, req, &reply).err.empty());
    sim::drainMainQueue();
    std::vector<std::string> opened = sim::openedURLs();
    opened.erase(opened.begin(), opened.begin() + before);
    EXPECT_EQ(opened, c.opened) << c.desktop;
  }
}

// The settings window's button adds GNOME's own keybinding, or removes it,
// only as asked; where there is none, or GNOME refuses, it says so.
TEST_F(ActionsTest, GnomeShortcutIsAddedOrRemovedAsAsked) {
  struct Case {
    bool desktop;  // a desktop that has the keybinding
    bool written;  // and GNOME takes it
    nlohmann::json value;
    std::vector<bool> asked;
    std::string err;
  } cases[] = {
      {true, true, true, {true}, ""},
      {true, true, false, {false}, ""},
      {true, true, nullptr, {false}, ""},
      {true, false, true, {true}, "The shortcut could not be added to GNOME."},
      {true, false, false, {false}, "The shortcut could not be removed from GNOME."},
      {false, true, true, {}, "The shortcut could not be added to GNOME."},
  };
  for (const Case& c : cases) {
    std::vector<bool> asked;
    state.gnomeShortcut = nullptr;
    if (c.desktop)
      state.gnomeShortcut = [&](bool add) {
        asked.push_back(add);
        return c.written;
      };
    apiRequest req;
    req.What = "gnomeShortcut";
    req.Value = c.value;
    Reply reply;
    EXPECT_EQ(doAction(state, req, &reply).err, c.err) << c.value;
    EXPECT_EQ(asked, c.asked) << c.value;
  }
}

}  // namespace
}  // namespace server
