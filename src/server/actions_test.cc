#include <sstream>
#include <string>
#include <vector>

#include "app/core.h"
#include "app/menu.h"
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

// The page reports a show's cards drawn by the show's number, with its
// steps: a report of an earlier show that comes late, or of a show not
// made, is not counted.
TEST_F(ActionsTest, DrawnReportsCountOnlyForTheNewestShow) {
  state.automation = true;
  auto ask = [&](const std::string& what, nlohmann::json value, const std::string& word = "") {
    apiRequest req;
    req.What = what;
    req.Value = std::move(value);
    req.Word = word;
    Reply reply;
    EXPECT_TRUE(doAction(state, req, &reply).err.empty()) << what;
    return reply.text.value_or("");
  };
  // The newest show drawn, when, the last show made, the steps.
  struct Drawn {
    int64_t open = -1, at = -1, opens = -1;
    std::string steps;
  };
  auto drawn = [&] {
    std::istringstream in(ask("testDrawn", nullptr));
    Drawn d;
    in >> d.open >> d.at >> d.opens;
    std::getline(in >> std::ws, d.steps);
    return d;
  };
  Drawn none = drawn();
  EXPECT_EQ(none.open, 0);
  EXPECT_EQ(none.at, 0);
  EXPECT_EQ(none.opens, 0);
  app::showPanel(state, "");
  app::showPanel(state, "");
  ask("drawn", 2, "replied 5.0 built 9.5 painted 30.1");
  Drawn second = drawn();
  EXPECT_EQ(second.open, 2);
  EXPECT_GT(second.at, 0);
  EXPECT_EQ(second.opens, 2);
  EXPECT_EQ(second.steps, "replied 5.0 built 9.5 painted 30.1");
  struct Case {
    nlohmann::json value;
    const char* why;
  } stale[] = {{1, "an earlier show"}, {2, "the same show again"}, {3, "a show not made"},
               {nullptr, "no show"}, {"2", "not a number"}};
  for (const Case& c : stale) {
    ask("drawn", c.value, "stale");
    EXPECT_EQ(ask("testDrawn", nullptr), "2 " + std::to_string(second.at) + " 2 " + second.steps)
        << c.why;
  }
  app::showPanel(state, "");
  ask("drawn", 3);
  Drawn third = drawn();
  EXPECT_EQ(third.open, 3);
  EXPECT_GE(third.at, second.at);
  EXPECT_EQ(third.steps, "");
}

}  // namespace
}  // namespace server
